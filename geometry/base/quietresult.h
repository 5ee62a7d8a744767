#pragma once
// The outcome of a computation that shows nothing. Fits and constructions
// that the measuring controller and the tools run in loops have a quiet
// form returning this; the operations the operator starts keep their error
// boxes as thin wrappers that show the box of a failed result.
#include <string>

// Text ids of the fixed fit messages, which are not in the string table
// (every other id is a string-table number).
enum : int {
  qtCircleFit = -1,  // "資料有誤 !!!\n無法找出此圓 !!!"
  qtSphereFit = -2,  // "資料有誤 !!!\n無法找出此球 !!!"
  qtPointFit = -3,   // "資料有誤 !!!\n無法找出此點 !!!"
};

struct TQuietResult {
  int Status = 1;  // what the loud form returns: 1 done, 2 failed
  int TextId = 0;  // the message of a failure; 0 for none

  bool Ok() const { return Status == 1; }
  static TQuietResult Done() { return {1, 0}; }
  static TQuietResult Failed(int textId) { return {2, textId}; }
};

// The message text of an id (string table, or the fixed texts above); ""
// for 0.
std::string QuietText(int textId);
// The caption the box of that message has: "錯誤" for the fixed fit texts,
// "ERROR" for string-table texts.
const char* QuietCaption(int textId);
// The loud form: shows the box of a failure with a message, returns Status.
int ShowQuietResult(const TQuietResult& r);
