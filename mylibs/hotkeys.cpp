// Hot keys served inside the key poll (who is online, send a node
// message) and the stack of interrupted lines they save and redraw.
#include "mylibs/keys_internal.h"
#include "mylibs/bbsio.h"

namespace {

void real_whos_online() { whos_online(true); }
void real_nodemsg() { nodemsg(); }

constexpr int kSlots = 4;
constexpr int16_t kLineCopy = 512;

// Set while the node-message screen runs, so that its hot key is
// swallowed inside it.
uint16_t in_nodemsg = 0;

struct NodeMsgGuard {
    NodeMsgGuard() { in_nodemsg = 1; }
    ~NodeMsgGuard() { in_nodemsg = 0; }
};

void line_end() {
    outchar('\r');
    outchar('\n');
}

// The line ends go out in the normal attribute: in an input field's colour
// they would paint the rows a scroll opens (the line's own colour comes
// back with the line).
void open_screen(void (*screen)()) {
    save_line();
    attr(7);
    line_end();
    if (screen) screen();
    attr(7);
    line_end();
    restore_line();
    lncntr = 0;
}

}  // namespace

HotKeyScreens hotkey_screens = {real_whos_online, real_nodemsg};

void hotkey_screens_reset() { hotkey_screens = HotKeyScreens{real_whos_online, real_nodemsg}; }
void hotkey_guard_reset() { in_nodemsg = 0; }

// slcnt counts saves in force.  Beyond the four slots a save keeps nothing
// and its restore redraws nothing, so every restore still matches its save.
void save_line() {
    if (slcnt >= kSlots) {
        if (slcnt < INT8_MAX) slcnt++;
        return;
    }
    if (slcnt < 0) slcnt = 0;
    int16_t n = lbuflen < 0 ? 0 : (lbuflen > kLineCopy ? kLineCopy : lbuflen);
    int16_t k = 0;
    for (; k < n && lbuf[k]; k++) slbuf[slcnt][k] = lbuf[k];
    slbuf[slcnt][k] = 0;
    slatr[slcnt] = latr;
    slcnt++;
}

void restore_line() {
    if (slcnt <= 0) return;
    slcnt--;
    if (slcnt >= kSlots) return;
    attr(slatr[slcnt]);
    bputs(slbuf[slcnt]);
}

bool serve_hotkey(unsigned char key) {
    if (key == 16 || key == 30) {
        if (in_nodemsg || !ctrl_dir[0]) return true;
        NodeMsgGuard guard;
        open_screen(hotkey_screens.nodemsg);
        return true;
    }
    if (key == 21) {
        if (ctrl_dir[0]) open_screen(hotkey_screens.whos_online);
        return true;
    }
    return false;
}
