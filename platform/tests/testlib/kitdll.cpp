// A stand-in device kit loaded by the library-loader tests: two entry points
// and a counter of calls, so a test sees whether a binding shares one copy.
extern "C" {
static int gOpened = 0;
__attribute__((visibility("default"))) int KitOpenBoard(int board) { return ++gOpened * 100 + board; }
__attribute__((visibility("default"))) int KitBoardCount() { return 4; }
}
