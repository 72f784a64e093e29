/*
 * Checks the slot queue and the single slot by themselves, with no socket or clock. A slot is
 * allocated with a number, filled, made ready, processed and released, and collect() then frees
 * released slots from the head on, which moves the window forward. The tests pin down that order,
 * the limits of the window where 16-bit numbers wrap, and which packet owns the bytes it points
 * to.
 */
#include "network/transport/PacketQueue.h"

#include "tests/network/QtPrinters.h"

#include "network/transport/Datagram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Moves an empty sequenced queue's head (and tail) to the given number.
void advanceTo(PacketQueue &queue, uint16_t head)
{
    // Each round allocates the number at the head, releases it and collects it, which moves the
    // head by one, so reaching 65535 takes 65535 rounds. The queue must be empty at the start, or
    // allocateAt refuses a number already held.
    while (queue.head() != head) {
        PacketIterator it = queue.allocateAt(queue.head());
        ASSERT_TRUE(it.valid());
        it->release();
        queue.collect();
    }
}

} // namespace

TEST(PacketQueueTest, SequencedWindowAcrossTheWrap)
{
    // Head 65400 puts the wrap inside the window (65400 + 254 is 118 in 16 bits); head 65535 wraps
    // right after its first number.
    const uint16_t heads[] = {0, 100, 65400, 65535};
    for (uint16_t head : heads) {
        SCOPED_TRACE(head);
        PacketQueue queue(8, true);
        advanceTo(queue, head);
        const struct
        {
            // The order of the cases matters: 254 is accepted while 1 to 253 are still missing,
            // and this stretches the window to its full width before 255 is tried.
            int delta;
            bool accepted;
        } cases[] = {{0, true}, {254, true}, {255, false}, {-1, false}, {1000, false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.delta);
            // The cast does the wrap: head 0 with delta -1 gives 65535, and head 65535 with delta
            // 254 gives 253.
            const uint16_t seqNum = static_cast<uint16_t>(head + c.delta);
            PacketIterator it = queue.allocateAt(seqNum);
            ASSERT_EQ(it.valid(), c.accepted);
            if (c.accepted) {
                EXPECT_EQ(it->packet().seqNum(), seqNum);
                EXPECT_TRUE(it->packet().sequenced());
                EXPECT_TRUE(queue.findAt(seqNum).valid());
                // A number already held is refused.
                EXPECT_FALSE(queue.allocateAt(seqNum).valid());
            }
        }
        // The tail is one past the highest number allocated, here 254, even though the numbers
        // between were skipped; the refused cases did not move it.
        EXPECT_EQ(queue.tail(), static_cast<uint16_t>(head + 255));
        EXPECT_FALSE(queue.findAt(static_cast<uint16_t>(head - 1)).valid());
        EXPECT_FALSE(queue.findAt(static_cast<uint16_t>(head + 255)).valid());
    }
}

TEST(PacketQueueTest, UnsequencedQueueHoldsOneLessThanItsSlots)
{
    // The 6 stands for 64 slots, of which 63 can be held at once. Nothing is released in the loop,
    // so the next allocation must fail.
    PacketQueue queue(6, false);
    for (int i = 0; i < 63; ++i) {
        PacketIterator it = queue.allocate();
        ASSERT_TRUE(it.valid()) << i;
        EXPECT_FALSE(it->packet().sequenced());
    }
    EXPECT_FALSE(queue.allocate().valid());
}

TEST(PacketQueueTest, IteratesAndCollectsFromTheHead)
{
    PacketQueue queue(4, true);
    EXPECT_EQ(queue.begin(), queue.end());
    for (int i = 0; i < 4; ++i)
        queue.allocate();
    // Slots 0 and 2 are released while 1 stays allocated between them. Iteration still visits all
    // four numbers, released or not.
    queue.slot(0).release();
    queue.slot(2).release();
    uint16_t expected = 0;
    for (PacketIterator it = queue.begin(); it != queue.end(); ++it)
        EXPECT_EQ(it.seqNum(), expected++);
    EXPECT_EQ(expected, 4);
    // Stops at the first slot that is not released.
    EXPECT_EQ(queue.collect(), 1u);
    EXPECT_EQ(queue.head(), 1);
    EXPECT_EQ(queue.slot(0).state(), eFree);
    EXPECT_EQ(queue.slot(2).state(), eReleased);
}

TEST(PacketQueueTest, CancelGivesBackOnlyTheLastAllocatedNumber)
{
    PacketQueue queue(8, true);
    queue.allocate();
    PacketIterator second = queue.allocate();
    // Number 1 was handed out after 0, so taking 0 back would leave a hole in the sequence.
    EXPECT_FALSE(queue.cancel(0));
    second->setReady();
    // Number 1 is the last one, but a slot that is ready can no longer be cancelled.
    EXPECT_FALSE(queue.cancel(1));
    PacketIterator third = queue.allocate();
    third->newPacket(ePacketApplication, 100);
    // Having a packet in the slot does not prevent the cancel. The tail drops back to 2, so the
    // next allocation hands out 2 again.
    EXPECT_TRUE(queue.cancel(2));
    EXPECT_EQ(queue.tail(), 2);
    EXPECT_EQ(queue.slot(2).state(), eFree);
    EXPECT_EQ(queue.allocate().seqNum(), 2);
}

TEST(PacketSlotTest, SmallPacketsStayInline)
{
    const struct
    {
        // Sizes 48 and 49 sit on either side of the inline limit; an empty packet has neither
        // buffer flag.
        unsigned int size;
        uint16_t bufferFlag;
    } cases[] = {{0, 0},
                 {1, Packet::eInlineBuffer},
                 {48, Packet::eInlineBuffer},
                 {49, Packet::eOwnsBuffer},
                 {4000, Packet::eOwnsBuffer}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        PacketSlot slot;
        // Without this the slot would still be free, and release() leaves a free slot as it is, so
        // the eReleased check below would fail.
        slot.setAllocated();
        slot.newPacket(ePacketApplication, c.size);
        const Packet &packet = slot.packet();
        EXPECT_EQ(packet.size(), c.size);
        EXPECT_EQ(packet.flags() & (Packet::eInlineBuffer | Packet::eOwnsBuffer), c.bufferFlag);
        for (unsigned int i = 0; i < c.size; ++i)
            ASSERT_EQ(packet.data()[i], 0);

        // A received datagram is copied, never borrowed from the receive buffer.
        unsigned char receive[128];
        for (unsigned int i = 0; i < sizeof(receive); ++i)
            receive[i] = static_cast<unsigned char>(i);
        Datagram datagram(receive, sizeof(receive));
        // Two header bytes plus at most 126 of payload keep the datagram inside the 128-byte
        // buffer: size 49 gives 51, size 4000 gives 128.
        datagram.setSize(2 + (c.size < 126 ? c.size : 126));
        receive[0] = 0x42;
        ASSERT_TRUE(datagram.readUnwrapped());
        slot.copyDatagram(datagram);
        EXPECT_EQ(slot.packet().size(), datagram.size());
        if (datagram.size()) {
            EXPECT_TRUE(slot.packet().data() < receive || slot.packet().data() >= receive + 128);
            EXPECT_EQ(std::memcmp(slot.packet().data(), receive + 2, datagram.size()), 0);
        }
        slot.release();
        EXPECT_EQ(slot.state(), eReleased);
        EXPECT_EQ(slot.packet().data(), nullptr);
        EXPECT_TRUE(slot.setFree());
    }
}

TEST(PacketSlotTest, StateChangesOnlyFromThePreviousState)
{
    PacketSlot slot;
    EXPECT_FALSE(slot.setReady());
    EXPECT_TRUE(slot.setAllocated());
    EXPECT_FALSE(slot.setAllocated());
    EXPECT_FALSE(slot.setProcessed());
    EXPECT_TRUE(slot.setReady());
    EXPECT_TRUE(slot.setProcessed());
    // A processed slot has to pass through release() before it can become free.
    EXPECT_FALSE(slot.setFree());
    slot.release();
    EXPECT_TRUE(slot.setFree());
    // Releasing a free slot changes nothing, so it does not end up released a second time.
    slot.release();
    EXPECT_EQ(slot.state(), eFree);
}

TEST(PacketTest, MovedInlinePacketOwnsItsBytes)
{
    PacketSlot slot;
    slot.setAllocated();
    slot.newPacket(ePacketApplication, 4);
    std::memcpy(slot.packet().data(), "abcd", 4);
    Packet moved;
    // The four bytes lie inside the slot itself, so handing over the pointer would leave the moved
    // packet tied to it; the move gives it a buffer of its own.
    slot.packet().moveTo(moved);
    // The slot can be reused at once without touching the moved packet.
    slot.newPacket(ePacketAck, 4);
    EXPECT_EQ(moved.flags() & Packet::eOwnsBuffer, Packet::eOwnsBuffer);
    EXPECT_EQ(moved.type(), ePacketApplication);
    EXPECT_EQ(std::memcmp(moved.data(), "abcd", 4), 0);
    EXPECT_EQ(slot.packet().type(), ePacketAck);
}
