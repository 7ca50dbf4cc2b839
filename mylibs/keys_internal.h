// Links between the key-input files that are not part of the door
// interface: the carrier-loss mark the key poll leaves for checkline, the
// hot-key service of the key poll, and the escape sequences of a caller's
// terminal keys.
#pragma once

#include "common/ctlseq.h"

// The key poll saw the end of the caller's input (or a hang-up).
void note_carrier_lost();
// The next byte from the key ring or the caller as it is (no hot key, no
// Ctrl-C served): 0 when none is waiting, -1 when the caller is gone.
int poll_key();
// Serves Ctrl-P / byte 30 and Ctrl-U; true when the key was one of them
// (a hot key is never passed on).
bool serve_hotkey(unsigned char key);
// Forgets the hot-key guard (for a fresh start).
void hotkey_guard_reset();
// Shows the last words of a forced end and ends the program with code 0.
// No pause prompt may hold them: its key read would test the same limit
// again and recurse without end on a short screen.
[[noreturn]] void end_with_message(const char* text);

// After a key reader got ESC: reads the rest of the key's control
// sequence (common/ctlseq.h) while its bytes keep coming within their
// waits; a byte that is no part of one is pushed back to be read as a key.
// A lone Escape costs one short wait and nothing else.
CtlSeq key_sequence();
// The same, for the single-key readers, which map no sequence.
void drop_key_sequence();
// What a byte from the caller is, after the last sequence: the key itself,
// 0 when it is the dropped rest of an overlong sequence, or 27 when it is
// the late [ or O of a lone Escape (then kept for key_sequence).
int sequence_filter(int key);
// True (once) when the last sequence was no key press (cut off, or its rest
// still being dropped): the next key wait keeps the inactivity clock.
bool sequence_keeps_idle_clock();
// Forgets every sequence state (for a fresh start).
void key_sequence_reset();
// The time limit and the inactivity limit of the key wait in force,
// watched while a sequence is read: either ends the run.
void watch_limits();
