#pragma once
// What of the web engine this test program had loaded once it was up, as the program is at start, and
// what it has loaded now.

namespace webenginestart
{
struct loadstate {
    bool engine = false;   // the engine's core library is mapped
    bool sharedgl = false; // the GL context the engine's views share has been created
};
extern loadstate atstart;
loadstate now();
} // namespace webenginestart
