/*
 * Maps a result's text id to message and caption and shows the box; fixed texts have negative ids,
 * so they never meet the string-table lookup.
 */
#include "geometry/base/quietresult.h"

#include "geometry/base/solid.h"
#include "platform/strings/strings.h"

std::string QuietText(int textId) {
  switch (textId) {
    case 0: return std::string();
    case qtCircleFit: return "資料有誤 !!!\n無法找出此圓 !!!";
    case qtSphereFit: return "資料有誤 !!!\n無法找出此球 !!!";
    case qtPointFit: return "資料有誤 !!!\n無法找出此點 !!!";
    default: return LoadStr(textId);
  }
}

const char* QuietCaption(int textId) { return textId < 0 ? "錯誤" : "ERROR"; }

int ShowQuietResult(const TQuietResult& r) {
  // A failure with id 0 returns 2 without a box.
  if (!r.Ok() && r.TextId != 0) ShowCoreError(QuietCaption(r.TextId), QuietText(r.TextId).c_str());
  return r.Status;
}
