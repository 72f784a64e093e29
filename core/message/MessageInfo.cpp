/*
 * Translates between message identifiers, wire opcodes and names. Two tables are indexed directly
 * by identifier and serve findByID; two parallel tables, sorted by opcode, serve findByCode, which
 * then goes back to the name table through the identifier it found. Both lookups fill the same
 * three members, name, id and code, and leave them alone on failure. The four tables repeat the
 * same facts, so a new message or a changed opcode has to be entered consistently in all of them,
 * and the identifier order must match the MessageID enumeration.
 */
#include "core/message/MessageInfo.h"

#include "core/catalogue/BinarySearch.h"

namespace {

// Opcodes from 0x8001 up belong to messages that are neither sent nor decoded;
// they only have to stay clear of the others. Their low byte is never zero, so
// as the first bytes of an unwrapped packet they never read as a session
// packet type.

// Opcode of every identifier, indexed by identifier.
const unsigned short s_codes[MessageInfo::ID_COUNT] = {
    0x0000,
    0x8001, // AAAction
    0x8002, // AAExpUpdate
    0x8003, // AcceptNewTask
    0x8004, // AckPacket
    0x8005, // Action
    0x8006, // AdventureData
    0x8007, // AdventureDetails
    0x8008, // AdventureFinish
    0x8009, // AdventureInfo
    0x800A, // AdventureInfoRequest
    0x800B, // AdventureLeaderboardReply
    0x800C, // AdventureLeaderboardRequest
    0x800D, // AdventureMerchantPurchase
    0x800E, // AdventureMerchantRequest
    0x800F, // AdventureMerchantResponse
    0x8010, // AdventureMerchantSell
    0x8011, // AdventurePointsUpdate
    0x8012, // AdventureRequest
    0x8013, // AdventureStatsReply
    0x8014, // AdventureStatsRequest
    0x8015, // AdventureUpdate
    0x2ACF, // Animation
    0x8016, // AnnoyingZoneUnknown
    0x1900, // AppCombined
    0x8017, // ApplyPoison
    0x8018, // ApproveName
    0x3C25, // ApproveWorld
    0x8019, // Assist
    0x801A, // AssistGroup
    0x801B, // AugmentInfo
    0x801C, // AugmentItem
    0x801D, // AutoAttack
    0x801E, // AutoAttack2
    0x801F, // AutoFire
    0x8020, // Bandolier
    0x8021, // BankerChange
    0x8022, // Barter
    0x8023, // BazaarSearch
    0x8024, // BecomeCorpse
    0x8025, // BecomePVPPrompt
    0x8026, // BecomeTrader
    0x8027, // Begging
    0x8028, // BeginCast
    0x8029, // Bind_Wound
    0x802A, // BoardBoat
    0x802B, // Buff
    0x802C, // BuffFadeMsg
    0x802D, // Bug
    0x802E, // CameraEffect
    0x78C1, // Camp
    0x802F, // CancelTask
    0x8030, // CancelTrade
    0x8031, // CastSpell
    0x1004, // ChannelMessage
    0x8032, // CharInacessable
    0x8033, // CharInventory
    0x8034, // CharacterCreate
    0x8035, // CharacterStillInZone
    0x8036, // Charm
    0x0016, // ChatMessage
    0x8037, // ClearNPCMarks
    0x8038, // ClearObject
    0x8039, // ClearSurname
    0x803A, // ClickDoor
    0x803B, // ClickObject
    0x803C, // ClickObjectAction
    0x5E20, // ClientReady
    0x14CB, // ClientUpdate
    0x803D, // CombatAbility
    0x803E, // CompletedTasks
    0x803F, // ConfirmDelete
    0x8040, // Consent
    0x8041, // ConsentDeny
    0x8042, // ConsentResponse
    0x8043, // Consider
    0x8044, // ConsiderCorpse
    0x8045, // Consume
    0x8046, // ControlBoat
    0x8047, // CorpseDrag
    0x8048, // CorpseDrop
    0x8049, // CrashDump
    0x804A, // CrystalCountUpdate
    0x804B, // CrystalCreate
    0x7CFE, // CrystalReclaim
    0x804C, // CustomTitles
    0x5C78, // Damage
    0x6160, // Death
    0x804D, // DelegateAbility
    0x804E, // DeleteCharacter
    0x804F, // DeleteCharge
    0x8050, // DeleteItem
    0x55BC, // DeleteSpawn
    0x8051, // DeleteSpell
    0x8052, // DenyResponse
    0x8053, // Disarm
    0x8054, // DisarmTraps
    0x8055, // DisciplineTimer
    0x8056, // DisciplineUpdate
    0x8057, // DoGroupLeadershipAbility
    0x8058, // DuelResponse
    0x8059, // DuelResponse2
    0x805A, // Dye
    0x805B, // DzAddPlayer
    0x805C, // DzChooseZone
    0x805D, // DzCompass
    0x805E, // DzExpeditionEndsWarning
    0x805F, // DzExpeditionInfo
    0x8060, // DzExpeditionList
    0x8061, // DzJoinExpeditionConfirm
    0x8062, // DzJoinExpeditionReply
    0x8063, // DzLeaderStatus
    0x8064, // DzListTimers
    0x8065, // DzMakeLeader
    0x8066, // DzMemberList
    0x8067, // DzMemberStatus
    0x8068, // DzPlayerList
    0x8069, // DzQuit
    0x806A, // DzRemovePlayer
    0x806B, // DzSwapPlayer
    0x806C, // Emote
    0x806D, // EndLootRequest
    0x806E, // EnterChat
    0x7CBA, // EnterWorld
    0x806F, // EnvDamage
    0x8070, // ExpUpdate
    0x8071, // ExpansionInfo
    0x8072, // FaceChange
    0x8073, // Feedback
    0x8074, // FeignDeath
    0x8075, // FindPersonReply
    0x8076, // FindPersonRequest
    0x8077, // FinishTrade
    0x8078, // Fishing
    0x8079, // FloatListThing
    0x807A, // Forage
    0x5A48, // FormattedMessage
    0x807B, // FriendsWho
    0x807C, // GMApproval
    0x807D, // GMBecomeNPC
    0x807E, // GMDelCorpse
    0x807F, // GMEmoteWorld
    0x8080, // GMEmoteZone
    0x8081, // GMEndTraining
    0x8082, // GMFind
    0x8083, // GMGoto
    0x8084, // GMHideMe
    0x8085, // GMKick
    0x8086, // GMKill
    0x8087, // GMLastName
    0x8088, // GMSearchCorpse
    0x8089, // GMServers
    0x808A, // GMSummon
    0x808B, // GMToggle
    0x808C, // GMTrainSkill
    0x808D, // GMTraining
    0x808E, // GMZoneRequest
    0x808F, // GMZoneRequest2
    0x8090, // GetGuildMOTD
    0x8091, // GetGuildMOTDReply
    0x0F47, // GroundSpawn
    0x8092, // GroupCancelInvite
    0x8093, // GroupDisband
    0x8094, // GroupFollow
    0x8095, // GroupInvite
    0x8096, // GroupInvite2
    0x8097, // GroupUpdate
    0x8098, // GuildBank
    0x8099, // GuildDelete
    0x809A, // GuildDemote
    0x809B, // GuildInvite
    0x809C, // GuildInviteAccept
    0x809D, // GuildLeader
    0x809E, // GuildMOTD
    0x809F, // GuildManageBanker
    0x80A0, // GuildMemberList
    0x80A1, // GuildMemberUpdate
    0x80A2, // GuildPeace
    0x80A3, // GuildPublicNote
    0x80A4, // GuildRemove
    0x80A5, // GuildTributeInfo
    0x80A6, // GuildWar
    0x6957, // GuildsList
    0x3BCF, // HPUpdate
    0x80A7, // Hide
    0x80A8, // Illusion
    0x80A9, // IncreaseStats
    0x80AA, // InitialMobHealth
    0x80AB, // InspectAnswer
    0x80AC, // InspectRequest
    0x80AD, // InstillDoubt
    0x80AE, // InterruptCast
    0x80AF, // ItemLinkClick
    0x80B0, // ItemLinkResponse
    0x80B1, // ItemPacket
    0x80B2, // Jump
    0x80B3, // KeyRing
    0x80B4, // LDoNButton
    0x80B5, // LDoNOpen
    0x80B6, // LFGAppearance
    0x80B7, // LFGCommand
    0x80B8, // LFGGetMatchesRequest
    0x80B9, // LFGGetMatchesResponse
    0x80BA, // LFGuild
    0x80BB, // LFPCommand
    0x80BC, // LFPGetMatchesRequest
    0x80BD, // LFPGetMatchesResponse
    0x80BE, // LeadershipExpToggle
    0x80BF, // LeadershipExpUpdate
    0x80C0, // LeaveAdventure
    0x80C1, // LeaveBoat
    0x80C2, // LevelAppearance
    0x80C3, // LevelUpdate
    0x80C4, // LoadSpellSet
    0x80C5, // LockoutTimerInfo
    0x80C6, // LogServer
    0x0002, // Login
    0x0017, // LoginAccepted
    0x61FF, // Logout
    0x3CDC, // LogoutReply
    0x80C7, // LootComplete
    0x80C8, // LootItem
    0x80C9, // LootRequest
    0x024D, // MOTD
    0x80CA, // ManaChange
    0x80CB, // MarkNPC
    0x80CC, // MemorizeSpell
    0x80CD, // Mend
    0x80CE, // MobHealth
    0x80CF, // MobRename
    0x80D0, // MoneyOnCorpse
    0x80D1, // MoneyUpdate
    0x80D2, // MoveCoin
    0x700D, // MoveDoor
    0x80D3, // MoveItem
    0x80D4, // MoveLogRequest
    0x1860, // NewSpawn
    0x80D5, // NewTitlesAvailable
    0x0920, // NewZone
    0x80D6, // OnLevelMessage
    0x80D7, // OpenNewTasksWindow
    0x80D8, // OpenTributeMaster
    0x27B3, // OpenTributeReply
    0x80D9, // PVPLeaderBoardDetailsReply
    0x80DA, // PVPLeaderBoardDetailsRequest
    0x80DB, // PVPLeaderBoardReply
    0x80DC, // PVPLeaderBoardRequest
    0x80DD, // PVPStats
    0x80DE, // PetBuffWindow
    0x80DF, // PetCommands
    0x80E0, // Petition
    0x80E1, // PetitionDelete
    0x80E2, // PetitionQue
    0x80E3, // PickLockSuccess
    0x80E4, // PickPocket
    0x000D, // PlayGameRequest
    0x0021, // PlayGameResponse
    0x80E5, // PlayerProfile
    0x80E6, // Poll
    0x80E7, // PollResponse
    0x80E8, // PopupResponse
    0x80E9, // PostEnterWorld
    0x80EA, // PotionBelt
    0x80EB, // PreLogoutReply
    0x80EC, // PurchaseLeadershipAA
    0x80ED, // QueryResponseThing
    0x80EE, // RaidInvite
    0x1F21, // RaidJoin
    0x1F21, // RaidUpdate
    0x80EF, // RandomNameGenerator
    0x80F0, // RandomReply
    0x80F1, // RandomReq
    0x80F2, // ReadBook
    0x80F3, // RecipeAutoCombine
    0x80F4, // RecipeDetails
    0x80F5, // RecipeReply
    0x80F6, // RecipesFavorite
    0x80F7, // RecipesSearch
    0x7CFE, // ReclaimCrystals
    0x80F8, // RemoveAllDoors
    0x80F9, // Report
    0x0322, // ReqClientSpawn
    0x7AC5, // ReqNewZone
    0x7834, // RequestClientZoneChange
    0x80FA, // RequestDuel
    0x80FB, // RequestTitles
    0x80FC, // RespondAA
    0x80FD, // Rewind
    0x80FE, // RezzAnswer
    0x80FF, // RezzComplete
    0x8101, // RezzRequest
    0x8102, // Sacrifice
    0x8103, // SafeFallSuccess
    0x8104, // Save
    0x1540, // SaveOnZoneReq
    0x8105, // SelectTribute
    0x8106, // SendAAStats
    0x8107, // SendAATable
    0x4513, // SendCharInfo
    0x0587, // SendExpZonein
    0x8108, // SendGuildTributes
    0x4DD0, // SendLoginInfo
    0x8109, // SendTitleList
    0x810A, // SendTributes
    0x3EBA, // SendZonepoints
    0x810B, // SenseHeading
    0x810C, // SenseTraps
    0x0004, // ServerListRequest
    0x0018, // ServerListResponse
    0x0001, // SessionReady
    0x810D, // SetChatServer
    0x810E, // SetChatServer2
    0x810F, // SetGroupTarget
    0x8110, // SetGuildMOTD
    0x8111, // SetGuildRank
    0x8112, // SetRunMode
    0x8113, // SetServerFilter
    0x8114, // SetStartCity
    0x8115, // SetTitle
    0x8116, // SetTitleReply
    0x8117, // Shielding
    0x0DA9, // ShopDelItem
    0x8118, // ShopEnd
    0x8119, // ShopEndConfirm
    0x811A, // ShopPlayerBuy
    0x811B, // ShopPlayerSell
    0x811C, // ShopRequest
    0x811D, // SimpleMessage
    0x811E, // SkillUpdate
    0x811F, // SlashAdventure
    0x8120, // Sneak
    0x8121, // SomeItemPacketMaybe
    0x8122, // Sound
    0x7C32, // SpawnAppearance
    0x8123, // SpawnDoor
    0x2372, // SpecialMesg
    0x8124, // SpellEffect
    0x8125, // Split
    0x7A83, // Stamina
    0x8126, // Stun
    0x8127, // Surname
    0x8128, // SwapSpell
    0x8129, // TGB
    0x812A, // TargetCommand
    0x812B, // TargetHoTT
    0x812C, // TargetMouse
    0x812D, // TaskActivity
    0x812E, // TaskActivityComplete
    0x812F, // TaskAddPlayer
    0x8130, // TaskDescription
    0x8131, // TaskHistoryReply
    0x8132, // TaskHistoryRequest
    0x8133, // TaskMakeLeader
    0x8134, // TaskMemberChange
    0x8135, // TaskMemberInvite
    0x8136, // TaskMemberInviteResponse
    0x8137, // TaskMemberList
    0x8138, // TaskPlayerList
    0x8139, // TaskQuit
    0x813A, // TaskRemovePlayer
    0x813B, // Taunt
    0x813C, // TestBuff
    0x813D, // TimeOfDay
    0x813E, // Track
    0x813F, // TrackTarget
    0x8140, // TrackUnknown
    0x8141, // TradeAcceptClick
    0x8142, // TradeBusy
    0x8143, // TradeCoins
    0x8144, // TradeRequest
    0x8145, // TradeRequestAck
    0x8146, // TradeSkillCombine
    0x8147, // Trader
    0x8148, // TraderBuy
    0x0DA9, // TraderDelItem
    0x8149, // TraderShop
    0x814A, // Translocate
    0x814B, // TributeInfo
    0x814C, // TributeItem
    0x27B3, // TributeMoney
    0x814D, // TributeNPC
    0x814E, // TributePointUpdate
    0x814F, // TributeTimer
    0x8150, // TributeToggle
    0x8151, // TributeUpdate
    0x8152, // UpdateAA
    0x8153, // UpdateLeadershipAA
    0x8154, // VetClaimRequest
    0x8155, // VetRewardsAvaliable
    0x8156, // VoiceMacroIn
    0x8157, // VoiceMacroOut
    0x8158, // WeaponEquip1
    0x8159, // WeaponEquip2
    0x815A, // WeaponUnequip2
    0x7441, // WearChange
    0x815B, // Weather
    0x815C, // WhoAllRequest
    0x815D, // WhoAllResponse
    0x815E, // WorldChecksumFailure
    0x5E99, // WorldClientReady
    0x509D, // WorldComplete
    0x815F, // WorldLevelTooHigh
    0x8160, // WorldLoginFailed
    0x8161, // WorldLogout
    0x5072, // World_Client_CRC1
    0x5B18, // World_Client_CRC2
    0x8162, // YellForHelp
    0x5DD8, // ZoneChange
    0x7213, // ZoneEntry
    0x6957, // ZoneGuildList
    0x8163, // ZonePlayerToBind
    0x61B6, // ZoneServerInfo
    0x2E78, // ZoneSpawns
    0x407C, // ZoneUnavail
};

// Name of every identifier, indexed by identifier.
const char *const s_names[MessageInfo::ID_COUNT] = {
    nullptr,
    "AAAction",
    "AAExpUpdate",
    "AcceptNewTask",
    "AckPacket",
    "Action",
    "AdventureData",
    "AdventureDetails",
    "AdventureFinish",
    "AdventureInfo",
    "AdventureInfoRequest",
    "AdventureLeaderboardReply",
    "AdventureLeaderboardRequest",
    "AdventureMerchantPurchase",
    "AdventureMerchantRequest",
    "AdventureMerchantResponse",
    "AdventureMerchantSell",
    "AdventurePointsUpdate",
    "AdventureRequest",
    "AdventureStatsReply",
    "AdventureStatsRequest",
    "AdventureUpdate",
    "Animation",
    "AnnoyingZoneUnknown",
    "AppCombined",
    "ApplyPoison",
    "ApproveName",
    "ApproveWorld",
    "Assist",
    "AssistGroup",
    "AugmentInfo",
    "AugmentItem",
    "AutoAttack",
    "AutoAttack2",
    "AutoFire",
    "Bandolier",
    "BankerChange",
    "Barter",
    "BazaarSearch",
    "BecomeCorpse",
    "BecomePVPPrompt",
    "BecomeTrader",
    "Begging",
    "BeginCast",
    "Bind_Wound",
    "BoardBoat",
    "Buff",
    "BuffFadeMsg",
    "Bug",
    "CameraEffect",
    "Camp",
    "CancelTask",
    "CancelTrade",
    "CastSpell",
    "ChannelMessage",
    "CharInacessable",
    "CharInventory",
    "CharacterCreate",
    "CharacterStillInZone",
    "Charm",
    "ChatMessage",
    "ClearNPCMarks",
    "ClearObject",
    "ClearSurname",
    "ClickDoor",
    "ClickObject",
    "ClickObjectAction",
    "ClientReady",
    "ClientUpdate",
    "CombatAbility",
    "CompletedTasks",
    "ConfirmDelete",
    "Consent",
    "ConsentDeny",
    "ConsentResponse",
    "Consider",
    "ConsiderCorpse",
    "Consume",
    "ControlBoat",
    "CorpseDrag",
    "CorpseDrop",
    "CrashDump",
    "CrystalCountUpdate",
    "CrystalCreate",
    "CrystalReclaim",
    "CustomTitles",
    "Damage",
    "Death",
    "DelegateAbility",
    "DeleteCharacter",
    "DeleteCharge",
    "DeleteItem",
    "DeleteSpawn",
    "DeleteSpell",
    "DenyResponse",
    "Disarm",
    "DisarmTraps",
    "DisciplineTimer",
    "DisciplineUpdate",
    "DoGroupLeadershipAbility",
    "DuelResponse",
    "DuelResponse2",
    "Dye",
    "DzAddPlayer",
    "DzChooseZone",
    "DzCompass",
    "DzExpeditionEndsWarning",
    "DzExpeditionInfo",
    "DzExpeditionList",
    "DzJoinExpeditionConfirm",
    "DzJoinExpeditionReply",
    "DzLeaderStatus",
    "DzListTimers",
    "DzMakeLeader",
    "DzMemberList",
    "DzMemberStatus",
    "DzPlayerList",
    "DzQuit",
    "DzRemovePlayer",
    "DzSwapPlayer",
    "Emote",
    "EndLootRequest",
    "EnterChat",
    "EnterWorld",
    "EnvDamage",
    "ExpUpdate",
    "ExpansionInfo",
    "FaceChange",
    "Feedback",
    "FeignDeath",
    "FindPersonReply",
    "FindPersonRequest",
    "FinishTrade",
    "Fishing",
    "FloatListThing",
    "Forage",
    "FormattedMessage",
    "FriendsWho",
    "GMApproval",
    "GMBecomeNPC",
    "GMDelCorpse",
    "GMEmoteWorld",
    "GMEmoteZone",
    "GMEndTraining",
    "GMFind",
    "GMGoto",
    "GMHideMe",
    "GMKick",
    "GMKill",
    "GMLastName",
    "GMSearchCorpse",
    "GMServers",
    "GMSummon",
    "GMToggle",
    "GMTrainSkill",
    "GMTraining",
    "GMZoneRequest",
    "GMZoneRequest2",
    "GetGuildMOTD",
    "GetGuildMOTDReply",
    "GroundSpawn",
    "GroupCancelInvite",
    "GroupDisband",
    "GroupFollow",
    "GroupInvite",
    "GroupInvite2",
    "GroupUpdate",
    "GuildBank",
    "GuildDelete",
    "GuildDemote",
    "GuildInvite",
    "GuildInviteAccept",
    "GuildLeader",
    "GuildMOTD",
    "GuildManageBanker",
    "GuildMemberList",
    "GuildMemberUpdate",
    "GuildPeace",
    "GuildPublicNote",
    "GuildRemove",
    "GuildTributeInfo",
    "GuildWar",
    "GuildsList",
    "HPUpdate",
    "Hide",
    "Illusion",
    "IncreaseStats",
    "InitialMobHealth",
    "InspectAnswer",
    "InspectRequest",
    "InstillDoubt",
    "InterruptCast",
    "ItemLinkClick",
    "ItemLinkResponse",
    "ItemPacket",
    "Jump",
    "KeyRing",
    "LDoNButton",
    "LDoNOpen",
    "LFGAppearance",
    "LFGCommand",
    "LFGGetMatchesRequest",
    "LFGGetMatchesResponse",
    "LFGuild",
    "LFPCommand",
    "LFPGetMatchesRequest",
    "LFPGetMatchesResponse",
    "LeadershipExpToggle",
    "LeadershipExpUpdate",
    "LeaveAdventure",
    "LeaveBoat",
    "LevelAppearance",
    "LevelUpdate",
    "LoadSpellSet",
    "LockoutTimerInfo",
    "LogServer",
    "Login",
    "LoginAccepted",
    "Logout",
    "LogoutReply",
    "LootComplete",
    "LootItem",
    "LootRequest",
    "MOTD",
    "ManaChange",
    "MarkNPC",
    "MemorizeSpell",
    "Mend",
    "MobHealth",
    "MobRename",
    "MoneyOnCorpse",
    "MoneyUpdate",
    "MoveCoin",
    "MoveDoor",
    "MoveItem",
    "MoveLogRequest",
    "NewSpawn",
    "NewTitlesAvailable",
    "NewZone",
    "OnLevelMessage",
    "OpenNewTasksWindow",
    "OpenTributeMaster",
    "OpenTributeReply",
    "PVPLeaderBoardDetailsReply",
    "PVPLeaderBoardDetailsRequest",
    "PVPLeaderBoardReply",
    "PVPLeaderBoardRequest",
    "PVPStats",
    "PetBuffWindow",
    "PetCommands",
    "Petition",
    "PetitionDelete",
    "PetitionQue",
    "PickLockSuccess",
    "PickPocket",
    "PlayGameRequest",
    "PlayGameResponse",
    "PlayerProfile",
    "Poll",
    "PollResponse",
    "PopupResponse",
    "PostEnterWorld",
    "PotionBelt",
    "PreLogoutReply",
    "PurchaseLeadershipAA",
    "QueryResponseThing",
    "RaidInvite",
    "RaidJoin",
    "RaidUpdate",
    "RandomNameGenerator",
    "RandomReply",
    "RandomReq",
    "ReadBook",
    "RecipeAutoCombine",
    "RecipeDetails",
    "RecipeReply",
    "RecipesFavorite",
    "RecipesSearch",
    "ReclaimCrystals",
    "RemoveAllDoors",
    "Report",
    "ReqClientSpawn",
    "ReqNewZone",
    "RequestClientZoneChange",
    "RequestDuel",
    "RequestTitles",
    "RespondAA",
    "Rewind",
    "RezzAnswer",
    "RezzComplete",
    "RezzRequest",
    "Sacrifice",
    "SafeFallSuccess",
    "Save",
    "SaveOnZoneReq",
    "SelectTribute",
    "SendAAStats",
    "SendAATable",
    "SendCharInfo",
    "SendExpZonein",
    "SendGuildTributes",
    "SendLoginInfo",
    "SendTitleList",
    "SendTributes",
    "SendZonepoints",
    "SenseHeading",
    "SenseTraps",
    "ServerListRequest",
    "ServerListResponse",
    "SessionReady",
    "SetChatServer",
    "SetChatServer2",
    "SetGroupTarget",
    "SetGuildMOTD",
    "SetGuildRank",
    "SetRunMode",
    "SetServerFilter",
    "SetStartCity",
    "SetTitle",
    "SetTitleReply",
    "Shielding",
    "ShopDelItem",
    "ShopEnd",
    "ShopEndConfirm",
    "ShopPlayerBuy",
    "ShopPlayerSell",
    "ShopRequest",
    "SimpleMessage",
    "SkillUpdate",
    "SlashAdventure",
    "Sneak",
    "SomeItemPacketMaybe",
    "Sound",
    "SpawnAppearance",
    "SpawnDoor",
    "SpecialMesg",
    "SpellEffect",
    "Split",
    "Stamina",
    "Stun",
    "Surname",
    "SwapSpell",
    "TGB",
    "TargetCommand",
    "TargetHoTT",
    "TargetMouse",
    "TaskActivity",
    "TaskActivityComplete",
    "TaskAddPlayer",
    "TaskDescription",
    "TaskHistoryReply",
    "TaskHistoryRequest",
    "TaskMakeLeader",
    "TaskMemberChange",
    "TaskMemberInvite",
    "TaskMemberInviteResponse",
    "TaskMemberList",
    "TaskPlayerList",
    "TaskQuit",
    "TaskRemovePlayer",
    "Taunt",
    "TestBuff",
    "TimeOfDay",
    "Track",
    "TrackTarget",
    "TrackUnknown",
    "TradeAcceptClick",
    "TradeBusy",
    "TradeCoins",
    "TradeRequest",
    "TradeRequestAck",
    "TradeSkillCombine",
    "Trader",
    "TraderBuy",
    "TraderDelItem",
    "TraderShop",
    "Translocate",
    "TributeInfo",
    "TributeItem",
    "TributeMoney",
    "TributeNPC",
    "TributePointUpdate",
    "TributeTimer",
    "TributeToggle",
    "TributeUpdate",
    "UpdateAA",
    "UpdateLeadershipAA",
    "VetClaimRequest",
    "VetRewardsAvaliable",
    "VoiceMacroIn",
    "VoiceMacroOut",
    "WeaponEquip1",
    "WeaponEquip2",
    "WeaponUnequip2",
    "WearChange",
    "Weather",
    "WhoAllRequest",
    "WhoAllResponse",
    "WorldChecksumFailure",
    "WorldClientReady",
    "WorldComplete",
    "WorldLevelTooHigh",
    "WorldLoginFailed",
    "WorldLogout",
    "World_Client_CRC1",
    "World_Client_CRC2",
    "YellForHelp",
    "ZoneChange",
    "ZoneEntry",
    "ZoneGuildList",
    "ZonePlayerToBind",
    "ZoneServerInfo",
    "ZoneSpawns",
    "ZoneUnavail",
};

// Opcodes in ascending order with the identifier each belongs to. Of two
// messages sharing an opcode, the one a lookup must find sits where the
// binary search lands.
const unsigned short s_sortedCodes[MessageInfo::MESSAGE_COUNT] = {
    0x0001, 0x0002, 0x0004, 0x000D, 0x0016, 0x0017, 0x0018, 0x0021, 0x024D, 0x0322, 0x0587, 0x0920,
    0x0DA9, 0x0DA9, 0x0F47, 0x1004, 0x14CB, 0x1540, 0x1860, 0x1900, 0x1F21, 0x1F21, 0x2372, 0x27B3,
    0x27B3, 0x2ACF, 0x2E78, 0x3BCF, 0x3C25, 0x3CDC, 0x3EBA, 0x407C, 0x4513, 0x4DD0, 0x5072, 0x509D,
    0x55BC, 0x5A48, 0x5B18, 0x5C78, 0x5DD8, 0x5E20, 0x5E99, 0x6160, 0x61B6, 0x61FF, 0x6957, 0x6957,
    0x700D, 0x7213, 0x7441, 0x7834, 0x78C1, 0x7A83, 0x7AC5, 0x7C32, 0x7CBA, 0x7CFE, 0x7CFE, 0x8001,
    0x8002, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C, 0x800D,
    0x800E, 0x800F, 0x8010, 0x8011, 0x8012, 0x8013, 0x8014, 0x8015, 0x8016, 0x8017, 0x8018, 0x8019,
    0x801A, 0x801B, 0x801C, 0x801D, 0x801E, 0x801F, 0x8020, 0x8021, 0x8022, 0x8023, 0x8024, 0x8025,
    0x8026, 0x8027, 0x8028, 0x8029, 0x802A, 0x802B, 0x802C, 0x802D, 0x802E, 0x802F, 0x8030, 0x8031,
    0x8032, 0x8033, 0x8034, 0x8035, 0x8036, 0x8037, 0x8038, 0x8039, 0x803A, 0x803B, 0x803C, 0x803D,
    0x803E, 0x803F, 0x8040, 0x8041, 0x8042, 0x8043, 0x8044, 0x8045, 0x8046, 0x8047, 0x8048, 0x8049,
    0x804A, 0x804B, 0x804C, 0x804D, 0x804E, 0x804F, 0x8050, 0x8051, 0x8052, 0x8053, 0x8054, 0x8055,
    0x8056, 0x8057, 0x8058, 0x8059, 0x805A, 0x805B, 0x805C, 0x805D, 0x805E, 0x805F, 0x8060, 0x8061,
    0x8062, 0x8063, 0x8064, 0x8065, 0x8066, 0x8067, 0x8068, 0x8069, 0x806A, 0x806B, 0x806C, 0x806D,
    0x806E, 0x806F, 0x8070, 0x8071, 0x8072, 0x8073, 0x8074, 0x8075, 0x8076, 0x8077, 0x8078, 0x8079,
    0x807A, 0x807B, 0x807C, 0x807D, 0x807E, 0x807F, 0x8080, 0x8081, 0x8082, 0x8083, 0x8084, 0x8085,
    0x8086, 0x8087, 0x8088, 0x8089, 0x808A, 0x808B, 0x808C, 0x808D, 0x808E, 0x808F, 0x8090, 0x8091,
    0x8092, 0x8093, 0x8094, 0x8095, 0x8096, 0x8097, 0x8098, 0x8099, 0x809A, 0x809B, 0x809C, 0x809D,
    0x809E, 0x809F, 0x80A0, 0x80A1, 0x80A2, 0x80A3, 0x80A4, 0x80A5, 0x80A6, 0x80A7, 0x80A8, 0x80A9,
    0x80AA, 0x80AB, 0x80AC, 0x80AD, 0x80AE, 0x80AF, 0x80B0, 0x80B1, 0x80B2, 0x80B3, 0x80B4, 0x80B5,
    0x80B6, 0x80B7, 0x80B8, 0x80B9, 0x80BA, 0x80BB, 0x80BC, 0x80BD, 0x80BE, 0x80BF, 0x80C0, 0x80C1,
    0x80C2, 0x80C3, 0x80C4, 0x80C5, 0x80C6, 0x80C7, 0x80C8, 0x80C9, 0x80CA, 0x80CB, 0x80CC, 0x80CD,
    0x80CE, 0x80CF, 0x80D0, 0x80D1, 0x80D2, 0x80D3, 0x80D4, 0x80D5, 0x80D6, 0x80D7, 0x80D8, 0x80D9,
    0x80DA, 0x80DB, 0x80DC, 0x80DD, 0x80DE, 0x80DF, 0x80E0, 0x80E1, 0x80E2, 0x80E3, 0x80E4, 0x80E5,
    0x80E6, 0x80E7, 0x80E8, 0x80E9, 0x80EA, 0x80EB, 0x80EC, 0x80ED, 0x80EE, 0x80EF, 0x80F0, 0x80F1,
    0x80F2, 0x80F3, 0x80F4, 0x80F5, 0x80F6, 0x80F7, 0x80F8, 0x80F9, 0x80FA, 0x80FB, 0x80FC, 0x80FD,
    0x80FE, 0x80FF, 0x8101, 0x8102, 0x8103, 0x8104, 0x8105, 0x8106, 0x8107, 0x8108, 0x8109, 0x810A,
    0x810B, 0x810C, 0x810D, 0x810E, 0x810F, 0x8110, 0x8111, 0x8112, 0x8113, 0x8114, 0x8115, 0x8116,
    0x8117, 0x8118, 0x8119, 0x811A, 0x811B, 0x811C, 0x811D, 0x811E, 0x811F, 0x8120, 0x8121, 0x8122,
    0x8123, 0x8124, 0x8125, 0x8126, 0x8127, 0x8128, 0x8129, 0x812A, 0x812B, 0x812C, 0x812D, 0x812E,
    0x812F, 0x8130, 0x8131, 0x8132, 0x8133, 0x8134, 0x8135, 0x8136, 0x8137, 0x8138, 0x8139, 0x813A,
    0x813B, 0x813C, 0x813D, 0x813E, 0x813F, 0x8140, 0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146,
    0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x814C, 0x814D, 0x814E, 0x814F, 0x8150, 0x8151, 0x8152,
    0x8153, 0x8154, 0x8155, 0x8156, 0x8157, 0x8158, 0x8159, 0x815A, 0x815B, 0x815C, 0x815D, 0x815E,
    0x815F, 0x8160, 0x8161, 0x8162, 0x8163,
};

// Runs parallel to s_sortedCodes: entry n here owns the opcode at entry n there, so both must be
// edited at the same position. Opcode 0x5C78 is at index 39, and so is Damage. Five opcodes appear
// twice: 0x0DA9 at 12 and 13, 0x1F21 at 20 and 21, 0x27B3 at 23 and 24, 0x6957 at 46 and 47,
// 0x7CFE at 57 and 58. Adding or removing any entry changes the steps of the binary search and may
// make it land on the other one of a pair, so the order within all five has to be checked again
// afterwards.
const MessageID s_sortedIDs[MessageInfo::MESSAGE_COUNT] = {
    MessageID::SessionReady,
    MessageID::Login,
    MessageID::ServerListRequest,
    MessageID::PlayGameRequest,
    MessageID::ChatMessage,
    MessageID::LoginAccepted,
    MessageID::ServerListResponse,
    MessageID::PlayGameResponse,
    MessageID::MOTD,
    MessageID::ReqClientSpawn,
    MessageID::SendExpZonein,
    MessageID::NewZone,
    MessageID::TraderDelItem,
    MessageID::ShopDelItem,
    MessageID::GroundSpawn,
    MessageID::ChannelMessage,
    MessageID::ClientUpdate,
    MessageID::SaveOnZoneReq,
    MessageID::NewSpawn,
    MessageID::AppCombined,
    MessageID::RaidJoin,
    MessageID::RaidUpdate,
    MessageID::SpecialMesg,
    MessageID::TributeMoney,
    MessageID::OpenTributeReply,
    MessageID::Animation,
    MessageID::ZoneSpawns,
    MessageID::HPUpdate,
    MessageID::ApproveWorld,
    MessageID::LogoutReply,
    MessageID::SendZonepoints,
    MessageID::ZoneUnavail,
    MessageID::SendCharInfo,
    MessageID::SendLoginInfo,
    MessageID::World_Client_CRC1,
    MessageID::WorldComplete,
    MessageID::DeleteSpawn,
    MessageID::FormattedMessage,
    MessageID::World_Client_CRC2,
    MessageID::Damage,
    MessageID::ZoneChange,
    MessageID::ClientReady,
    MessageID::WorldClientReady,
    MessageID::Death,
    MessageID::ZoneServerInfo,
    MessageID::Logout,
    MessageID::GuildsList,
    MessageID::ZoneGuildList,
    MessageID::MoveDoor,
    MessageID::ZoneEntry,
    MessageID::WearChange,
    MessageID::RequestClientZoneChange,
    MessageID::Camp,
    MessageID::Stamina,
    MessageID::ReqNewZone,
    MessageID::SpawnAppearance,
    MessageID::EnterWorld,
    MessageID::ReclaimCrystals,
    MessageID::CrystalReclaim,
    MessageID::AAAction,
    MessageID::AAExpUpdate,
    MessageID::AcceptNewTask,
    MessageID::AckPacket,
    MessageID::Action,
    MessageID::AdventureData,
    MessageID::AdventureDetails,
    MessageID::AdventureFinish,
    MessageID::AdventureInfo,
    MessageID::AdventureInfoRequest,
    MessageID::AdventureLeaderboardReply,
    MessageID::AdventureLeaderboardRequest,
    MessageID::AdventureMerchantPurchase,
    MessageID::AdventureMerchantRequest,
    MessageID::AdventureMerchantResponse,
    MessageID::AdventureMerchantSell,
    MessageID::AdventurePointsUpdate,
    MessageID::AdventureRequest,
    MessageID::AdventureStatsReply,
    MessageID::AdventureStatsRequest,
    MessageID::AdventureUpdate,
    MessageID::AnnoyingZoneUnknown,
    MessageID::ApplyPoison,
    MessageID::ApproveName,
    MessageID::Assist,
    MessageID::AssistGroup,
    MessageID::AugmentInfo,
    MessageID::AugmentItem,
    MessageID::AutoAttack,
    MessageID::AutoAttack2,
    MessageID::AutoFire,
    MessageID::Bandolier,
    MessageID::BankerChange,
    MessageID::Barter,
    MessageID::BazaarSearch,
    MessageID::BecomeCorpse,
    MessageID::BecomePVPPrompt,
    MessageID::BecomeTrader,
    MessageID::Begging,
    MessageID::BeginCast,
    MessageID::Bind_Wound,
    MessageID::BoardBoat,
    MessageID::Buff,
    MessageID::BuffFadeMsg,
    MessageID::Bug,
    MessageID::CameraEffect,
    MessageID::CancelTask,
    MessageID::CancelTrade,
    MessageID::CastSpell,
    MessageID::CharInacessable,
    MessageID::CharInventory,
    MessageID::CharacterCreate,
    MessageID::CharacterStillInZone,
    MessageID::Charm,
    MessageID::ClearNPCMarks,
    MessageID::ClearObject,
    MessageID::ClearSurname,
    MessageID::ClickDoor,
    MessageID::ClickObject,
    MessageID::ClickObjectAction,
    MessageID::CombatAbility,
    MessageID::CompletedTasks,
    MessageID::ConfirmDelete,
    MessageID::Consent,
    MessageID::ConsentDeny,
    MessageID::ConsentResponse,
    MessageID::Consider,
    MessageID::ConsiderCorpse,
    MessageID::Consume,
    MessageID::ControlBoat,
    MessageID::CorpseDrag,
    MessageID::CorpseDrop,
    MessageID::CrashDump,
    MessageID::CrystalCountUpdate,
    MessageID::CrystalCreate,
    MessageID::CustomTitles,
    MessageID::DelegateAbility,
    MessageID::DeleteCharacter,
    MessageID::DeleteCharge,
    MessageID::DeleteItem,
    MessageID::DeleteSpell,
    MessageID::DenyResponse,
    MessageID::Disarm,
    MessageID::DisarmTraps,
    MessageID::DisciplineTimer,
    MessageID::DisciplineUpdate,
    MessageID::DoGroupLeadershipAbility,
    MessageID::DuelResponse,
    MessageID::DuelResponse2,
    MessageID::Dye,
    MessageID::DzAddPlayer,
    MessageID::DzChooseZone,
    MessageID::DzCompass,
    MessageID::DzExpeditionEndsWarning,
    MessageID::DzExpeditionInfo,
    MessageID::DzExpeditionList,
    MessageID::DzJoinExpeditionConfirm,
    MessageID::DzJoinExpeditionReply,
    MessageID::DzLeaderStatus,
    MessageID::DzListTimers,
    MessageID::DzMakeLeader,
    MessageID::DzMemberList,
    MessageID::DzMemberStatus,
    MessageID::DzPlayerList,
    MessageID::DzQuit,
    MessageID::DzRemovePlayer,
    MessageID::DzSwapPlayer,
    MessageID::Emote,
    MessageID::EndLootRequest,
    MessageID::EnterChat,
    MessageID::EnvDamage,
    MessageID::ExpUpdate,
    MessageID::ExpansionInfo,
    MessageID::FaceChange,
    MessageID::Feedback,
    MessageID::FeignDeath,
    MessageID::FindPersonReply,
    MessageID::FindPersonRequest,
    MessageID::FinishTrade,
    MessageID::Fishing,
    MessageID::FloatListThing,
    MessageID::Forage,
    MessageID::FriendsWho,
    MessageID::GMApproval,
    MessageID::GMBecomeNPC,
    MessageID::GMDelCorpse,
    MessageID::GMEmoteWorld,
    MessageID::GMEmoteZone,
    MessageID::GMEndTraining,
    MessageID::GMFind,
    MessageID::GMGoto,
    MessageID::GMHideMe,
    MessageID::GMKick,
    MessageID::GMKill,
    MessageID::GMLastName,
    MessageID::GMSearchCorpse,
    MessageID::GMServers,
    MessageID::GMSummon,
    MessageID::GMToggle,
    MessageID::GMTrainSkill,
    MessageID::GMTraining,
    MessageID::GMZoneRequest,
    MessageID::GMZoneRequest2,
    MessageID::GetGuildMOTD,
    MessageID::GetGuildMOTDReply,
    MessageID::GroupCancelInvite,
    MessageID::GroupDisband,
    MessageID::GroupFollow,
    MessageID::GroupInvite,
    MessageID::GroupInvite2,
    MessageID::GroupUpdate,
    MessageID::GuildBank,
    MessageID::GuildDelete,
    MessageID::GuildDemote,
    MessageID::GuildInvite,
    MessageID::GuildInviteAccept,
    MessageID::GuildLeader,
    MessageID::GuildMOTD,
    MessageID::GuildManageBanker,
    MessageID::GuildMemberList,
    MessageID::GuildMemberUpdate,
    MessageID::GuildPeace,
    MessageID::GuildPublicNote,
    MessageID::GuildRemove,
    MessageID::GuildTributeInfo,
    MessageID::GuildWar,
    MessageID::Hide,
    MessageID::Illusion,
    MessageID::IncreaseStats,
    MessageID::InitialMobHealth,
    MessageID::InspectAnswer,
    MessageID::InspectRequest,
    MessageID::InstillDoubt,
    MessageID::InterruptCast,
    MessageID::ItemLinkClick,
    MessageID::ItemLinkResponse,
    MessageID::ItemPacket,
    MessageID::Jump,
    MessageID::KeyRing,
    MessageID::LDoNButton,
    MessageID::LDoNOpen,
    MessageID::LFGAppearance,
    MessageID::LFGCommand,
    MessageID::LFGGetMatchesRequest,
    MessageID::LFGGetMatchesResponse,
    MessageID::LFGuild,
    MessageID::LFPCommand,
    MessageID::LFPGetMatchesRequest,
    MessageID::LFPGetMatchesResponse,
    MessageID::LeadershipExpToggle,
    MessageID::LeadershipExpUpdate,
    MessageID::LeaveAdventure,
    MessageID::LeaveBoat,
    MessageID::LevelAppearance,
    MessageID::LevelUpdate,
    MessageID::LoadSpellSet,
    MessageID::LockoutTimerInfo,
    MessageID::LogServer,
    MessageID::LootComplete,
    MessageID::LootItem,
    MessageID::LootRequest,
    MessageID::ManaChange,
    MessageID::MarkNPC,
    MessageID::MemorizeSpell,
    MessageID::Mend,
    MessageID::MobHealth,
    MessageID::MobRename,
    MessageID::MoneyOnCorpse,
    MessageID::MoneyUpdate,
    MessageID::MoveCoin,
    MessageID::MoveItem,
    MessageID::MoveLogRequest,
    MessageID::NewTitlesAvailable,
    MessageID::OnLevelMessage,
    MessageID::OpenNewTasksWindow,
    MessageID::OpenTributeMaster,
    MessageID::PVPLeaderBoardDetailsReply,
    MessageID::PVPLeaderBoardDetailsRequest,
    MessageID::PVPLeaderBoardReply,
    MessageID::PVPLeaderBoardRequest,
    MessageID::PVPStats,
    MessageID::PetBuffWindow,
    MessageID::PetCommands,
    MessageID::Petition,
    MessageID::PetitionDelete,
    MessageID::PetitionQue,
    MessageID::PickLockSuccess,
    MessageID::PickPocket,
    MessageID::PlayerProfile,
    MessageID::Poll,
    MessageID::PollResponse,
    MessageID::PopupResponse,
    MessageID::PostEnterWorld,
    MessageID::PotionBelt,
    MessageID::PreLogoutReply,
    MessageID::PurchaseLeadershipAA,
    MessageID::QueryResponseThing,
    MessageID::RaidInvite,
    MessageID::RandomNameGenerator,
    MessageID::RandomReply,
    MessageID::RandomReq,
    MessageID::ReadBook,
    MessageID::RecipeAutoCombine,
    MessageID::RecipeDetails,
    MessageID::RecipeReply,
    MessageID::RecipesFavorite,
    MessageID::RecipesSearch,
    MessageID::RemoveAllDoors,
    MessageID::Report,
    MessageID::RequestDuel,
    MessageID::RequestTitles,
    MessageID::RespondAA,
    MessageID::Rewind,
    MessageID::RezzAnswer,
    MessageID::RezzComplete,
    MessageID::RezzRequest,
    MessageID::Sacrifice,
    MessageID::SafeFallSuccess,
    MessageID::Save,
    MessageID::SelectTribute,
    MessageID::SendAAStats,
    MessageID::SendAATable,
    MessageID::SendGuildTributes,
    MessageID::SendTitleList,
    MessageID::SendTributes,
    MessageID::SenseHeading,
    MessageID::SenseTraps,
    MessageID::SetChatServer,
    MessageID::SetChatServer2,
    MessageID::SetGroupTarget,
    MessageID::SetGuildMOTD,
    MessageID::SetGuildRank,
    MessageID::SetRunMode,
    MessageID::SetServerFilter,
    MessageID::SetStartCity,
    MessageID::SetTitle,
    MessageID::SetTitleReply,
    MessageID::Shielding,
    MessageID::ShopEnd,
    MessageID::ShopEndConfirm,
    MessageID::ShopPlayerBuy,
    MessageID::ShopPlayerSell,
    MessageID::ShopRequest,
    MessageID::SimpleMessage,
    MessageID::SkillUpdate,
    MessageID::SlashAdventure,
    MessageID::Sneak,
    MessageID::SomeItemPacketMaybe,
    MessageID::Sound,
    MessageID::SpawnDoor,
    MessageID::SpellEffect,
    MessageID::Split,
    MessageID::Stun,
    MessageID::Surname,
    MessageID::SwapSpell,
    MessageID::TGB,
    MessageID::TargetCommand,
    MessageID::TargetHoTT,
    MessageID::TargetMouse,
    MessageID::TaskActivity,
    MessageID::TaskActivityComplete,
    MessageID::TaskAddPlayer,
    MessageID::TaskDescription,
    MessageID::TaskHistoryReply,
    MessageID::TaskHistoryRequest,
    MessageID::TaskMakeLeader,
    MessageID::TaskMemberChange,
    MessageID::TaskMemberInvite,
    MessageID::TaskMemberInviteResponse,
    MessageID::TaskMemberList,
    MessageID::TaskPlayerList,
    MessageID::TaskQuit,
    MessageID::TaskRemovePlayer,
    MessageID::Taunt,
    MessageID::TestBuff,
    MessageID::TimeOfDay,
    MessageID::Track,
    MessageID::TrackTarget,
    MessageID::TrackUnknown,
    MessageID::TradeAcceptClick,
    MessageID::TradeBusy,
    MessageID::TradeCoins,
    MessageID::TradeRequest,
    MessageID::TradeRequestAck,
    MessageID::TradeSkillCombine,
    MessageID::Trader,
    MessageID::TraderBuy,
    MessageID::TraderShop,
    MessageID::Translocate,
    MessageID::TributeInfo,
    MessageID::TributeItem,
    MessageID::TributeNPC,
    MessageID::TributePointUpdate,
    MessageID::TributeTimer,
    MessageID::TributeToggle,
    MessageID::TributeUpdate,
    MessageID::UpdateAA,
    MessageID::UpdateLeadershipAA,
    MessageID::VetClaimRequest,
    MessageID::VetRewardsAvaliable,
    MessageID::VoiceMacroIn,
    MessageID::VoiceMacroOut,
    MessageID::WeaponEquip1,
    MessageID::WeaponEquip2,
    MessageID::WeaponUnequip2,
    MessageID::Weather,
    MessageID::WhoAllRequest,
    MessageID::WhoAllResponse,
    MessageID::WorldChecksumFailure,
    MessageID::WorldLevelTooHigh,
    MessageID::WorldLoginFailed,
    MessageID::WorldLogout,
    MessageID::YellForHelp,
    MessageID::ZonePlayerToBind,
};

} // namespace

// Looks an identifier up by direct indexing, with no search. For Damage it gives the name "Damage"
// and the code 0x5C78. Messages that share an opcode are still told apart here, since each has its
// own row: ShopDelItem and TraderDelItem both give 0x0DA9 but keep their own names.
bool MessageInfo::findByID(MessageID messageID)
{
    // The enumeration value is the row number in s_names and s_codes. Inserting an enumerator in
    // the middle shifts every later row, so both tables need a row at the same place; otherwise
    // later messages silently take their neighbour's name and opcode.
    const int index = static_cast<int>(messageID);
    // Values from ID_COUNT up have no row. Returning before any assignment keeps the result of an
    // earlier successful lookup in the members, so a caller has to test the return value rather
    // than look at the fields.
    if (index >= ID_COUNT)
        return false;
    // Row 0 holds a null name and code 0x0000, and looking it up still returns true. Code that
    // prints the name has to allow for null even after success.
    name = s_names[index];
    id = messageID;
    // The opcode need not lead back to the same identifier. Codes such as 0x27B3 belong to two
    // messages, so passing this value to findByCode can give the partner instead.
    code = s_codes[index];
    return true;
}

// Finds the message an incoming opcode stands for. With 0x5C78 the search gives index 39,
// s_sortedIDs[39] is Damage, and that identifier selects the name. For an opcode shared by two
// messages the same one of the pair is returned on every call, so the other can be reached only
// through findByID.
bool MessageInfo::findByCode(unsigned short opcode)
{
    // The search needs s_sortedCodes in ascending order; an opcode entered out of place could be
    // missed, and so could others near it. MESSAGE_COUNT must equal the number of opcodes listed:
    // with too few initialisers the language fills the rest with zeros, which would break the
    // order at the end of the table.
    const int index = binarySearch(s_sortedCodes, MESSAGE_COUNT, opcode);
    // A negative index means the opcode is not in the table. That includes 0x0000, which has a row
    // in s_codes but no entry among the sorted codes, so findByCode fails for it while findByID
    // accepts identifier 0. The members keep their former values here too.
    if (index < 0)
        return false;
    code = opcode;
    // The index is a position in opcode order and is valid only for the two sorted tables. Using
    // it on s_names or s_codes would pick an unrelated message: index 0 is SessionReady here, but
    // row 0 there is the empty entry.
    id = s_sortedIDs[index];
    // Names exist only in identifier order, so the identifier just found, not the search index,
    // selects the row. This is why id has to be assigned before name.
    name = s_names[static_cast<int>(id)];
    return true;
}
