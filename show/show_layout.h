// The show block's sizes and the limits the player holds it to, free of platform types, so that the
// tools that write and read blocks share them.
#pragma once

const int kScreenWidth = 640;
const int kScreenHeight = 480;
const int kNoColorKey = 999;
const int kMaxSprites = 20;
const int kHeaderSize = 396;
const int kMessageSize = 255;
// The block opens with this signature (without a terminating zero).
const char kSignature[] = "QuillbrookAnimator";
const int kSignatureLength = 18;
// The largest image the scene can place: its start is drawn from remainders of 620 - width and 480 - height.
const int kMaxImageWidth = 619;
const int kMaxImageHeight = 479;
