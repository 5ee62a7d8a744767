// Loaded by the LoadLibrary tests: two exported functions and a counter that
// shows whether a second load shares the first one's state.
extern "C" {
__attribute__((visibility("default"))) int MeskoraTestAdd(int a, int b) { return a + b; }

static int gCalls = 0;
__attribute__((visibility("default"))) int MeskoraTestCount() { return ++gCalls; }
}
