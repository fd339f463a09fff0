#pragma once

namespace kolbrix::formats {

class TBitmap;
class TPicture;

// The eight EXIF orientations, as the turn and mirror that show the stored rows as meant.
enum TOrientation {
  orNormal = 1,
  orMirrored = 2,        // left and right exchanged
  orHalfTurn = 3,        // turned by 180 degrees
  orFlipped = 4,         // top and bottom exchanged
  orTransposed = 5,      // rows and columns exchanged
  orQuarterTurnCW = 6,   // shown turned a quarter turn clockwise
  orTransversed = 7,     // transposed across the other diagonal
  orQuarterTurnCCW = 8,  // shown turned a quarter turn anticlockwise
};

// The stored pixels turned as orientation (1 to 8) says; other values keep them. Pixels of 8 bits
// or more keep their format (and palette), smaller ones become 24-bit.
void OrientPixels(const TBitmap& stored, int orientation, TBitmap& upright);

// Replaces the picture's graphic by an upright bitmap of it when the graphic states an orientation
// other than 1; pictures shown as stored are left alone.
void TurnUpright(TPicture& picture);

}  // namespace kolbrix::formats
