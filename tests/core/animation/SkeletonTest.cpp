/*
 * Checks animation timing, the replacement of tracks, the walk over the bone tree and the passing
 * of animations between skeletons. A skeleton is built from nodes and the tracks of its pose,
 * where the track at index i moves node i. Other animations start from that pose and have tracks
 * swapped in by the bone part of the track name. Tracks hold bare pointers to key frames kept in a
 * FrameStore, so the store has to outlive the animations and skeletons that read them.
 */
#include "core/animation/Skeleton.h"
#include "core/animation/Animation.h"
#include "tests/core/animation/AnimationTestUtil.h"

#include <QPointer>
#include <initializer_list>
#include <list>
#include <memory>
#include <vector>

namespace {

// The numbers are indices of child nodes in the skeleton's node list; the position in that list is
// the node's own index.
SkeletonNode node(std::initializer_list<quint32> children)
{
    SkeletonNode n;
    n.children = QVector<quint32>(children);
    return n;
}

// Key frame storage for the tracks of one test; tracks point into it.
class FrameStore
{
public:
    BoneTrack track(const QString &name, std::initializer_list<BoneTransform> frames)
    {
        m_frames.emplace_back(frames);
        return BoneTrack(name, m_frames.back().data(), quint32(m_frames.back().size()));
    }

    // Repeats one frame, so that x identifies the track whichever frame is sampled.
    BoneTrack track(const QString &name, int frameCount, float x)
    {
        m_frames.emplace_back(size_t(frameCount), translation(x, 0, 0));
        return BoneTrack(name, m_frames.back().data(), quint32(frameCount));
    }

private:
    // A list does not move its elements when it grows, so frame pointers handed out earlier stay
    // valid while more tracks are added.
    std::list<std::vector<BoneTransform>> m_frames;
};

} // namespace

TEST(Animation, TimingOf25Frames)
{
    FrameStore store;
    Animation animation("C01", {store.track("C01HUMPE", 25, 0)}, nullptr);
    EXPECT_EQ(animation.frameCount(), 25u);
    EXPECT_DOUBLE_EQ(animation.duration(), 2.5);
    // Ten frames make a second, so 25 frames last 2.5 s. A time of 3.0 s wraps to 0.5 s, which is
    // frame 5, and in the other direction frame 30 wraps to frame 5, which is 0.5 s.
    EXPECT_DOUBLE_EQ(animation.frameAtTime(3.0), 5.0);
    EXPECT_DOUBLE_EQ(animation.frameAtTime(1.25), 12.5);
    EXPECT_DOUBLE_EQ(animation.timeAtFrame(30), 0.5);
    EXPECT_DOUBLE_EQ(animation.timeAtFrame(24), 2.4);
}

TEST(Animation, WithoutFramesTimesAreZero)
{
    Animation animation("C01", {}, nullptr);
    EXPECT_EQ(animation.frameCount(), 0u);
    EXPECT_DOUBLE_EQ(animation.duration(), 0.0);
    // With a duration of 0 there is nothing to wrap by, so the result has to be 0 and not the NaN
    // of a remainder by zero.
    EXPECT_DOUBLE_EQ(animation.frameAtTime(3.0), 0.0);
    EXPECT_DOUBLE_EQ(animation.timeAtFrame(3), 0.0);
}

TEST(Animation, FindTrackIsACaseSensitiveSubstringMatch)
{
    Animation animation("C01",
                        {BoneTrack("C01HUMPE", nullptr, 0), BoneTrack("C01HUMCH", nullptr, 0),
                         BoneTrack("C01HUMHE", nullptr, 0)},
                        nullptr);
    // The first match in track order wins: "HU" and "C0" occur in all three names and give index
    // 0. No match gives -1.
    struct Case
    {
        const char *part;
        int index;
    } cases[] = {{"CH", 1}, {"HE", 2}, {"HU", 0}, {"C0", 0}, {"ch", -1}, {"XX", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(animation.findTrack(c.part), c.index);
    }
}

TEST(Animation, ReplaceTrackMatchesBonePartsAndRaisesFrameCount)
{
    FrameStore store;
    Animation animation(
        "POS", {store.track("HUMPE", 30, 0), store.track("HUMCH", 30, 0), store.track("HUM", 1, 0)},
        nullptr);

    // The first six characters, "C05" and "ELF", are the animation and model codes. The remaining
    // "CH" is compared with what follows the three-character model code in "HUMCH", so track 1 is
    // replaced and the frame count rises from 30 to 40.
    animation.replaceTrack(store.track("C05ELFCH", 40, 7));
    EXPECT_EQ(animation.frameCount(), 40u);
    EXPECT_EQ(animation.tracks()[1].name, QString("C05ELFCH"));
    EXPECT_EQ(animation.tracks()[1].frameCount, 40u);
    EXPECT_FLOAT_EQ(animation.tracks()[1].frames[0].location.x, 7);
    EXPECT_EQ(animation.tracks()[0].name, QString("HUMPE"));

    animation.replaceTrack(store.track("C05ELFPE", 10, 3));
    // Still 40, the length of track 1: a shorter track does not shorten the animation.
    EXPECT_EQ(animation.frameCount(), 40u);
    EXPECT_EQ(animation.tracks()[0].frameCount, 10u);

    // No bone of that name: nothing changes.
    animation.replaceTrack(store.track("C05ELFXX", 90, 0));
    // Had the 90-frame track been taken in, the count would have risen to 90.
    EXPECT_EQ(animation.frameCount(), 40u);
}

TEST(Animation, ReplaceTrackIgnoresNamesTooShortForTheirCodes)
{
    FrameStore store;
    Animation animation("POS", {store.track("HU", 1, 0), store.track("HUM", 1, 0)}, nullptr);
    // Neither has a bone part to match: a 5-character name has no room for both codes.
    animation.replaceTrack(store.track("C05EL", 50, 9));
    animation.replaceTrack(store.track("", 50, 9));
    // The refused tracks had 50 frames each, so a count of 1 shows that they left no trace.
    EXPECT_EQ(animation.frameCount(), 1u);
    EXPECT_EQ(animation.tracks()[0].name, QString("HU"));
    EXPECT_EQ(animation.tracks()[1].name, QString("HUM"));
    // An empty bone part matches the track that is only a model code.
    animation.replaceTrack(store.track("C05HUM", 5, 9));
    // "HU" is shorter than a model code, so it has no bone part at all, not even an empty one, and
    // is passed over although it comes first.
    EXPECT_EQ(animation.tracks()[0].name, QString("HU"));
    EXPECT_EQ(animation.tracks()[1].name, QString("C05HUM"));
}

TEST(Animation, CopyKeepsTracksAndSkeleton)
{
    FrameStore store;
    Skeleton skeleton({node({})}, {store.track("HUMPE", 3, 0)}, 1.0f);
    std::unique_ptr<Animation> copy(skeleton.pose()->copy("C02", nullptr));
    EXPECT_EQ(copy->name(), QString("C02"));
    EXPECT_EQ(copy->skeleton(), &skeleton);
    EXPECT_EQ(copy->frameCount(), 3u);
    // The pointers themselves are compared: the copy shares the key frames with the pose instead
    // of duplicating them.
    EXPECT_EQ(copy->tracks()[0].frames, skeleton.pose()->tracks()[0].frames);
}

// Node 1 alone turns and node 3 alone has a second frame, so the effects of chaining and of
// blending can be told apart in the results.
class SkeletonWalk : public testing::Test
{
protected:
    // 0 -> 1 -> 2, 0 -> 3; node 4 is not reachable.
    SkeletonWalk()
        : skeleton({node({1, 3}), node({2}), node({}), node({}), node({})},
                   {store.track("HUMA", {translation(10, 0, 0)}),
                    store.track("HUMB", {BoneTransform(vec3(1, 0, 0),
                                                       vec4::quatFromEuler(vec3(0, 0, 90)))}),
                    store.track("HUMC", {translation(1, 0, 0)}),
                    store.track("HUMD", {translation(0, 5, 0), translation(0, 7, 0)}),
                    store.track("HUME", {translation(99, 0, 0)})},
                   2.0f)
    {}

    // Must stay declared before the skeleton: members are built in this order, and the skeleton's
    // initializer already calls store.track().
    FrameStore store;
    Skeleton skeleton;
};

TEST_F(SkeletonWalk, ModelSpaceTransformsChainParents)
{
    const BoneTransform untouched = translation(-1, -1, -1);
    QVector<BoneTransform> out(5, untouched);
    ASSERT_TRUE(skeleton.pose()->transformationsAtFrame(out, 0.5));
    expectVecNear(out[0].location, vec3(10, 0, 0));
    // Node 0 does not turn, so node 1 lands at 10 + 1 = 11. From there node 2's step (1, 0, 0)
    // becomes (0, 1, 0).
    expectVecNear(out[1].location, vec3(11, 0, 0));
    // Node 2 is offset along x in node 1's frame, which is turned 90° about z.
    expectVecNear(out[2].location, vec3(11, 1, 0));
    // Node 2 has no turn of its own; this is the one inherited from node 1.
    expectVecNear(out[2].rotation, vec4::quatFromEuler(vec3(0, 0, 90)));
    // Frame 0.5 blends y = 5 and y = 7 into 6, and node 0 adds x = 10. Tracks with a single frame
    // give that frame for a fractional number too.
    expectVecNear(out[3].location, vec3(10, 6, 0));
    // The walk does not write entries of unreachable nodes, so they keep what the caller put
    // there.
    expectTransformNear(out[4], untouched);

    // 0.15 s is frame 1.5 of the two-frame pose: node 3 blends its last frame into its first.
    ASSERT_TRUE(skeleton.pose()->transformationsAtTime(out, 0.15));
    // Halfway from y = 7 back to y = 5 is 6 again.
    expectVecNear(out[3].location, vec3(10, 6, 0));
}

TEST_F(SkeletonWalk, RefusesAnOutputShorterThanTheTree)
{
    // Four entries would cover the reachable nodes 0 to 3, but the unreachable node 4 counts
    // towards the required size as well.
    QVector<BoneTransform> out(4, translation(-1, 0, 0));
    EXPECT_FALSE(skeleton.pose()->transformationsAtFrame(out, 0));
    // The old value is still there, so a refused call has not overwritten the first entry.
    EXPECT_FLOAT_EQ(out[0].location.x, -1);
    // Without a skeleton there is no tree to walk, so even an output of sufficient size is
    // refused.
    Animation detached("X", skeleton.pose()->tracks(), nullptr);
    QVector<BoneTransform> full(5);
    EXPECT_FALSE(detached.transformationsAtFrame(full, 0));
}

TEST(SkeletonTree, HostileTreesAreWalkedOnceEach)
{
    FrameStore store;
    const BoneTrack step = store.track("HUMX", {translation(1, 0, 0)});
    // The order lists the expected walk, in which a node appears at most once: cycles end, and
    // node 2 is not repeated although both 0 and 1 name it as a child. Child indices 7 and
    // 0xffffffff lie beyond the two nodes and are skipped; the latter would be -1 as a signed int
    // and slip past a check of the upper bound alone.
    struct Case
    {
        const char *name;
        QVector<SkeletonNode> nodes;
        QVector<int> order;
    } cases[] = {
        {"self loop", {node({0})}, {0}},
        {"cycle back to the root", {node({1}), node({2}), node({0})}, {0, 1, 2}},
        {"shared child", {node({1, 2}), node({2}), node({})}, {0, 1, 2}},
        {"child index out of range", {node({7, 1, 0xffffffffu}), node({})}, {0, 1}},
        {"no nodes", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Skeleton skeleton(c.nodes, QVector<BoneTrack>(c.nodes.size(), step), 0);
        QVector<int> order;
        for (const Skeleton::WalkStep &s : skeleton.walkOrder())
            order.append(s.node);
        EXPECT_EQ(order, c.order);
        QVector<BoneTransform> out(c.nodes.size());
        // Odd trees are not an error, and with no nodes an empty output is long enough.
        EXPECT_TRUE(skeleton.pose()->transformationsAtFrame(out, 0));
        // Entries start with a zero location and each node steps 1 along x from its parent, so a
        // value of 1 or more proves that the node was written.
        for (int i = 0; i < c.order.size(); i++)
            EXPECT_GE(out[c.order[i]].location.x, 1.0f);
    }
}

TEST(SkeletonTree, MissingTracksGiveIdentityLocals)
{
    FrameStore store;
    Skeleton skeleton({node({1}), node({})}, {store.track("HUMA", {translation(3, 0, 0)})}, 0);
    QVector<BoneTransform> out(2);
    ASSERT_TRUE(skeleton.pose()->transformationsAtFrame(out, 0));
    // Node 1 has no track, so it stays exactly on its parent at x = 3.
    expectVecNear(out[1].location, vec3(3, 0, 0));
}

// The human tree has an extra root, so equal bone parts sit at different indices: "CH" is track 1
// of the elf but track 2 of the human. Copying by index would therefore move the wrong bones.
class TwoSkeletons : public testing::Test
{
protected:
    TwoSkeletons()
        : elf({node({1}), node({})}, {store.track("ELFPE", 1, 1), store.track("ELFCH", 1, 2)},
              3.0f),
          human(
              {node({1, 2}), node({}), node({})},
              {store.track("HUM", 1, 0), store.track("HUMPE", 1, 10), store.track("HUMCH", 1, 20)},
              4.0f)
    {}

    // Declared first because the initializers of both skeletons take their tracks from it.
    FrameStore store;
    Skeleton elf;
    Skeleton human;
};

TEST_F(TwoSkeletons, AddTrackCreatesAnimationFromPoseAndReplacesByBonePart)
{
    // There is no "C01" yet, so it is made from the pose before the track goes in; bones without a
    // new track keep the pose's.
    elf.addTrack("C01", store.track("C01ELFCH", 8, 5));
    Animation *c01 = elf.animations().value("C01");
    ASSERT_TRUE(c01);
    EXPECT_EQ(c01->parent(), &elf);
    EXPECT_EQ(c01->skeleton(), &elf);
    EXPECT_EQ(c01->frameCount(), 8u);
    EXPECT_EQ(c01->tracks()[0].name, QString("ELFPE"));
    EXPECT_EQ(c01->tracks()[1].name, QString("C01ELFCH"));
    // The pose itself is left alone.
    EXPECT_EQ(elf.pose()->tracks()[1].name, QString("ELFCH"));

    elf.addTrack("C01", store.track("C01ELFPE", 2, 6));
    // A further track goes into the existing animation, so pointers to it remain valid.
    EXPECT_EQ(elf.animations().value("C01"), c01);
    EXPECT_EQ(c01->tracks()[0].name, QString("C01ELFPE"));
    EXPECT_EQ(elf.animations().keys(), QStringList({"C01", "POS"}));
}

TEST_F(TwoSkeletons, CopyFromRetargetsByBoneName)
{
    elf.addTrack("C01", store.track("C01ELFCH", 8, 5));
    Animation *copied = human.copyFrom(&elf, "C01");
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->parent(), &human);
    EXPECT_EQ(copied->skeleton(), &human);
    EXPECT_EQ(human.animations().value("C01"), copied);
    ASSERT_EQ(copied->tracks().size(), 3);
    // The short "HUM" root track keeps the pose: "ELFPE" is too short to carry a bone part.
    EXPECT_EQ(copied->tracks()[0].name, QString("HUM"));
    // The elf's "C01" still has the pose track "ELFPE" for this bone. It has no room for a bone
    // part after two codes, so the human's own track stays.
    EXPECT_EQ(copied->tracks()[1].name, QString("HUMPE"));
    EXPECT_EQ(copied->tracks()[2].name, QString("C01ELFCH"));
    EXPECT_EQ(copied->frameCount(), 8u);

    QVector<BoneTransform> out(3);
    ASSERT_TRUE(copied->transformationsAtFrame(out, 0));
    // x = 10 comes from the human's pose, not the elf's 1, while the next bone has the elf's 5 in
    // place of 20.
    expectVecNear(out[1].location, vec3(10, 0, 0));
    expectVecNear(out[2].location, vec3(5, 0, 0));

    // A missing source, the skeleton itself as source and an animation the source does not have
    // all give null.
    EXPECT_EQ(human.copyFrom(nullptr, "C01"), nullptr);
    EXPECT_EQ(human.copyFrom(&human, "C01"), nullptr);
    EXPECT_EQ(human.copyFrom(&elf, "D01"), nullptr);
}

TEST_F(TwoSkeletons, CopyAnimationsFromNeverReplacesExisting)
{
    // "C01" exists only in the elf, "C02" and "POS" in both, so one animation is to be copied and
    // two are to be kept.
    elf.addTrack("C01", store.track("C01ELFCH", 8, 5));
    elf.addTrack("C02", store.track("C02ELFCH", 4, 6));
    human.addTrack("C02", store.track("C02HUMCH", 6, 7));
    Animation *ownPose = human.pose();
    Animation *ownC02 = human.animations().value("C02");

    human.copyAnimationsFrom(&elf);
    EXPECT_EQ(human.animations().keys(), QStringList({"C01", "C02", "POS"}));
    EXPECT_EQ(human.animations().value("POS"), ownPose);
    // Comparing pointers shows that it is the same object, not a new one under the old name.
    EXPECT_EQ(human.animations().value("C02"), ownC02);
    EXPECT_EQ(ownC02->tracks()[2].name, QString("C02HUMCH"));
    EXPECT_EQ(human.animations().value("C01")->tracks()[2].name, QString("C01ELFCH"));
}

TEST(SkeletonLifetime, AnimationsAreDestroyedWithTheSkeleton)
{
    QPointer<Animation> pose, added;
    {
        Skeleton skeleton({node({})}, {BoneTrack("HUMPE", nullptr, 0)}, 0);
        skeleton.addTrack("C01", BoneTrack("C01HUMPE", nullptr, 0));
        pose = skeleton.pose();
        added = skeleton.animations().value("C01");
        // Both must exist at this point, or the null checks after the block would pass without
        // proving any destruction.
        ASSERT_TRUE(pose && added);
    }
    EXPECT_TRUE(pose.isNull());
    EXPECT_TRUE(added.isNull());
}
