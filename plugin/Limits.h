// The limits of the two plug-ins, each written once: what their dialogs take,
// and what a GIF and the state file can hold. The host includes this header
// for its own checks rather than keeping copies.
#pragma once

#include <cstddef>
#include <cstdint>

// Frames of an animation: the Num Frames spin button's range.
constexpr int32_t kMinFrames = 2;
constexpr int32_t kMaxFrames = 99;
// A frame's delay: hundredths of a second in 16 bits.
constexpr int32_t kMaxDelayMs = 655350;
// The loop count: -1 loops for ever.
constexpr int32_t kMinLoops = -1;
constexpr int32_t kMaxLoops = 65535;
// A palette file has 200 entries.
constexpr int32_t kMaxTransparentIndex = 199;
// The colour limit of a frame.
constexpr int32_t kMinColorLimit = 4;
constexpr int32_t kMaxColorLimit = 256;
// A GIF stores its sides in 16 bits.
constexpr int32_t kMaxSide = 65535;

// The most characters each dialog field takes (its text limit).
constexpr int kFileNameChars = 254;       // Add Still's GIF file name
constexpr int kStillCommentChars = 254;   // Add Still's cell and GIF comments
constexpr int kMotionCommentChars = 256;  // Add Motion's comment
constexpr int kPaletteNameChars = 64;     // read through a buffer of 64: 63 arrive
constexpr int kFramesChars = 3;           // the spin button
constexpr int kBigNumberChars = 7;        // delay, loops, size limits
constexpr int kPositionChars = 5;         // x and y
constexpr int kSmallNumberChars = 4;      // colour limit, transparent index
// The buffers the fields are read through (at most one character fewer).
constexpr size_t kTextBuffer = 512;    // file name and comments
constexpr size_t kNumberBuffer = 32;   // every number field
constexpr size_t kPaletteBuffer = 64;  // palette name
