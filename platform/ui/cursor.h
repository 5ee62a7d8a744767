#pragma once
// The wait cursor (Screen->Cursor = crHourGlass and back) for the life of the
// object; does nothing without a GUI or outside the main thread.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool FOn;
};
