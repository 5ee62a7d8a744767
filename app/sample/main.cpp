// Build-time helper: makes the calibration table of the sample picture
// (a pixel size of 0.05 mm) with the program's own table code.
#include "imaging/imgtabs.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_sample_table picture.bmp table.scn\n");
    return 2;
  }
  TImgTabs tabs;
  TImgTab* tab = tabs.AddTable();
  if (!tab || !tab->Picture.LoadFromFile(argv[1])) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  if (!tabs.SetResolution(0.05f, 0.05f, 0) || !tabs.SaveTable(argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
