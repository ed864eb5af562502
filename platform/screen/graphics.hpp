#pragma once

// The graphics library of the stand-in machine: a BGI-style door to one
// 640x480 16-colour screen. These six calls are the only way the system
// reaches the screen. Coordinates are screen pixels, origin top-left.

inline constexpr int VGA = 9;        // driver number
inline constexpr int VGAHI = 2;      // 640x480, 16 colours
inline constexpr int COPY_PUT = 0;   // putimage: replace every drawn pixel

// Error codes that initgraph writes into the driver number.
inline constexpr int grInvalidDriver = -4;
inline constexpr int grInvalidMode = -10;

// Enters 640x480x16 graphics mode with a cleared screen and opens the
// display. Only *driver == VGA with *mode == VGAHI is accepted; anything
// else writes grInvalidDriver or grInvalidMode into *driver and enters
// nothing. The driver path is ignored.
void initgraph(int* driver, int* mode, const char* driverpath);

// Leaves graphics mode and closes the display. Harmless when not in it.
void closegraph();

// Sets every pixel of the screen to colour 0.
void cleardevice();

// Bytes that getimage needs for the block from (left, top) to (right,
// bottom), corners included: 4 header bytes, 4 planes of ceil(width / 8)
// bytes for every row, and 2 trailing bytes. 0 for an empty block (right
// left of left, or bottom above top); 0xFFFF when the size exceeds 16 bits
// or the block is wider or taller than 65536 pixels, which its header
// cannot say.
unsigned imagesize(int left, int top, int right, int bottom);

// Copies the screen block from (left, top) to (right, bottom) into image,
// laid out as a block image (see blockimage.hpp); pixels outside the screen
// read as colour 0. image must hold imagesize() bytes. An empty block, or
// one for which imagesize gives 0xFFFF, writes nothing.
void getimage(int left, int top, int right, int bottom, void* image);

// Draws a block image with its top-left pixel at (left, top). Only COPY_PUT
// is supported; any other operation draws nothing. The screen edges apply
// as the clipping helper says (clip.hpp).
void putimage(int left, int top, const void* image, int op);
