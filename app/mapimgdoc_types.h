#pragma once
// The input state shared by the measuring controller and its tool objects:
// the tool (input method) and whether image objects are features of their
// own or parts of one.

enum tagInputMethod : int {
  imPoint = 0,
  imImageRect = 1,
  imImageCircle = 2,
  imRecall = 3,
  imZoomIn = 4,
  imZoomOut = 5,
  imDrag = 6,
  imShowAll = 7,
  imZoomRect = 8,
  imImageRect1 = 9,
  imImageCircle1 = 10,
  imScaleH = 11,
  imScaleV = 12,
  imImageCurve = 13,
  imImageLine = 14,
  imAutoCorrect = 15,
  imImagePoint = 16,
  imImageArc = 17,
  imImageLinePoint = 18,
  imImageLineLeft = 19,
  imImageLineRight = 20,
  imImageClickCircle = 21,
  imImageClickCurve = 22,
  imImageCombine = 23,
};

enum tagPartOfKind : unsigned char { poWhole = 0, poPart = 1 };

// The family whose least point count (SolidMinInputs) a feature type uses:
// its index there.
int LeastNoFamily(int inputData);
