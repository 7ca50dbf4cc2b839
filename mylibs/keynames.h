// Names of the control keys the line editor and the key readers act on,
// by the byte a caller's keyboard sends (Ctrl-letter is the letter's
// position in the alphabet).  A local PC keyboard's Home, End, Insert,
// Delete and cursor keys arrive as the same bytes (extended_key), and the
// editing keys of VT terminals as their escape sequences (the line
// editor's escape).
#pragma once

enum LineKey : unsigned char {
    kKeyAttrCode = 1,     // Ctrl-A: an attribute code in message text
    kKeyHome = 2,         // Ctrl-B: to the start of the line
    kKeyBreak = 3,        // Ctrl-C
    kKeyDelWordRight = 4, // Ctrl-D: the word at the cursor and its blanks
    kKeyEnd = 5,          // Ctrl-E: to the end of the line
    kKeyRight = 6,        // Ctrl-F
    kKeyBell = 7,         // Ctrl-G: a bell in message text
    kKeyBackspace = 8,    // Ctrl-H
    kKeyTab = 9,          // Ctrl-I
    kKeyEnter = 13,       // Ctrl-M; also a local keyboard's Down
    kKeyWordRight = 14,   // Ctrl-N
    kKeyNodeMsg = 16,     // Ctrl-P: hot key, send a node message
    kKeyRedraw = 18,      // Ctrl-R
    kKeyWhosOnline = 21,  // Ctrl-U: hot key, who is online
    kKeyCentre = 22,      // Ctrl-V: centre the line and end it
    kKeyDelWordLeft = 23, // Ctrl-W
    kKeyEraseLine = 24,   // Ctrl-X
    kKeyEraseToEnd = 25,  // Ctrl-Y
    kKeyEscape = 27,
    kKeyWordLeft = 28,    // Ctrl-backslash
    kKeyLeft = 29,        // Ctrl-]
    kKeyUp = 30,          // Ctrl-^: a local keyboard's Up; hot key like Ctrl-P
    kKeyInsert = 31,      // Ctrl-_: insert mode on and off
    kKeyDelete = 127,     // DEL: the byte under the cursor (before it at the end)
};
