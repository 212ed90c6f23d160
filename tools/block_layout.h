// The tools' one description of the show block: where each field stands, and the limits the players hold it to.
#pragma once

#include <cstdint>

#include "show/show_layout.h"

namespace showwriter {

// Where each player reads its block, as this build configures them: the host player at the build's
// kShowBlockOffset, the Windows player where the delivered player's shows count from.
#if !defined(QB_SHOW_BLOCK_OFFSET) || !defined(QB_WINDOWS_SHOW_BLOCK_OFFSET)
#error "the build defines QB_SHOW_BLOCK_OFFSET and QB_WINDOWS_SHOW_BLOCK_OFFSET"
#endif
constexpr uint32_t kHostBlockOffset = QB_SHOW_BLOCK_OFFSET;
constexpr uint32_t kWindowsBlockOffset = QB_WINDOWS_SHOW_BLOCK_OFFSET;

// The block: the signature, the header word, five image records, fourteen setting bytes, the message.
constexpr uint32_t kSignatureAt = 0;
constexpr uint32_t kHeaderWordAt = kSignatureLength;
constexpr int kRecordCount = 5;
constexpr uint32_t kRecordSize = 21;
constexpr uint32_t kFirstRecordAt = kHeaderWordAt + 4;
constexpr uint32_t kSettingsOffset = kFirstRecordAt + kRecordCount * kRecordSize;
constexpr uint32_t kMessageOffset = kSettingsOffset + 14;
constexpr uint32_t kBlockHeaderSize = kHeaderSize;
constexpr uint32_t kGifStart = kBlockHeaderSize + 1;  // one unread zero byte follows the header
static_assert(kMessageOffset + kMessageSize == kBlockHeaderSize, "the message ends the header");

// Fields of an image record, from the record's start.
constexpr uint32_t kWidthAt = 0;
constexpr uint32_t kHeightAt = 4;
constexpr uint32_t kTransparentAt = 8;
constexpr uint32_t kDataOffsetAt = 12;
constexpr uint32_t kDataLengthAt = 16;
constexpr uint32_t kImageTypeAt = 20;

// The setting bytes, from the block's start, in the order of the player's header.
constexpr uint32_t kSpriteCountAt = kSettingsOffset + 0;
constexpr uint32_t kCollisionOnAt = kSettingsOffset + 1;
constexpr uint32_t kScrollSpeedAt = kSettingsOffset + 2;
constexpr uint32_t kFontFaceAt = kSettingsOffset + 3;
constexpr uint32_t kFontHeightAt = kSettingsOffset + 4;
constexpr uint32_t kTextPlaceAt = kSettingsOffset + 5;
constexpr uint32_t kFontWeightAt = kSettingsOffset + 6;
constexpr uint32_t kItalicAt = kSettingsOffset + 7;
constexpr uint32_t kReservedAAt = kSettingsOffset + 8;
constexpr uint32_t kReservedBAt = kSettingsOffset + 9;
constexpr uint32_t kFixedBackgroundAt = kSettingsOffset + 10;
constexpr uint32_t kBackgroundIndexAt = kSettingsOffset + 11;
constexpr uint32_t kReservedCAt = kSettingsOffset + 12;
constexpr uint32_t kTextColorIndexAt = kSettingsOffset + 13;

constexpr uint32_t ImageRecordOffset(int index) { return kFirstRecordAt + kRecordSize * (uint32_t)index; }

// What the players take.
constexpr int kMaxPictureWidth = kMaxImageWidth;
constexpr int kMaxPictureHeight = kMaxImageHeight;
constexpr int kNoSeeThrough = kNoColorKey;  // an image record's transparentIndex when nothing is see-through
constexpr int kPlayedSprites = kMaxSprites;
constexpr int kTextKeyIndex = 194;  // the player's text surface is cleared to this index and copied around it
constexpr int kFaceCount = 5;

}  // namespace showwriter
