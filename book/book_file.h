#pragma once
// Reads the opening book at every engine reset.
void LoadBook();
