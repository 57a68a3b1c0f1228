// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped net, built into the engine from its file (nnue.cmake names it in
// QUORVEX_NET_FILE), so that the engine needs no file beside its book.
#include "search/full/nnue/net.h"

#ifdef QUORVEX_NET_FILE
asm(".section .rodata\n"
    ".balign 64\n"
    "quorvexNetBytes:\n"
    ".incbin \"" QUORVEX_NET_FILE "\"\n"
    "quorvexNetEnd:\n"
    ".balign 4\n"
    "quorvexNetSize:\n"
    ".long quorvexNetEnd - quorvexNetBytes\n"
    ".globl quorvexNetBytes\n"
    ".globl quorvexNetSize\n"
    ".previous\n");
extern "C" const uint8_t quorvexNetBytes[];
extern "C" const uint32_t quorvexNetSize;

const uint8_t* DefaultNetBytes() { return quorvexNetBytes; }
uint32_t DefaultNetSize() { return quorvexNetSize; }
#else
const uint8_t* DefaultNetBytes() { return nullptr; }
uint32_t DefaultNetSize() { return 0; }
#endif
