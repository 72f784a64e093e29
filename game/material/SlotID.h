#ifndef TARVANE_GAME_MATERIAL_SLOTID_H
#define TARVANE_GAME_MATERIAL_SLOTID_H

// Body parts served by a material slot; the same numbers index a character's equipment.
enum SlotID
{
    Head = 0,
    Chest = 1,
    Arms = 2,
    Forearms = 3,
    Hands = 4,
    Legs = 5,
    Feet = 6,
    Primary = 7,
    Secondary = 8,
    NoSlot = 9
};

#endif
