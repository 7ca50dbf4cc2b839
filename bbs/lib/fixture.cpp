// Lays out a BBS tree for tests and the demo (placeholder).
