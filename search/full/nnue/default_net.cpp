// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped net, built into the engine from its file (nnue.cmake names it in
// QUORVEX_NET_FILE), so that the engine needs no file beside its book.
#include "search/full/nnue/net.h"

#if defined(QUORVEX_NET_FILE) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Twice: the file's bytes as they are, read only, for ResetNet to load the net again after
// another one; and activeNet itself, in the writable data, already holding the file's arrays as
// Net lays them out (its payload, then the scale from the header, then room for the prepared
// fields). The engine then starts without copying the net: the system brings in its pages as
// they are first read. A file of another shape is laid out all the same, and refused by its
// header at start. The function is never called: its assembly only lays out the data, with the
// sizes the compiler knows.
__attribute__((used)) static void LayOutBuiltInNet() {
  asm(".pushsection .rodata\n"
      ".balign 64\n"
      "quorvexNetBytes:\n"
      ".incbin \"" QUORVEX_NET_FILE "\"\n"
      "quorvexNetEnd:\n"
      ".balign 4\n"
      "quorvexNetSize:\n"
      ".long quorvexNetEnd - quorvexNetBytes\n"
      ".globl quorvexNetBytes\n"
      ".globl quorvexNetSize\n"
      ".section .data\n"
      ".balign 64\n"
      ".globl activeNet\n"
      ".type activeNet, @object\n"
      ".size activeNet, %c0\n"
      "activeNet:\n"
      ".incbin \"" QUORVEX_NET_FILE "\", %c1\n"
      ".incbin \"" QUORVEX_NET_FILE "\", %c2, 4\n"
      ".skip %c0 - (. - activeNet)\n"
      ".popsection\n"
      :
      : "i"(sizeof(Net)), "i"(kNetHeaderBytes), "i"(kNetScaleOffset));
}
extern "C" const uint8_t quorvexNetBytes[];
extern "C" const uint32_t quorvexNetSize;

const uint8_t* DefaultNetBytes() { return quorvexNetBytes; }
uint32_t DefaultNetSize() { return quorvexNetSize; }
bool DefaultNetInPlace() { return true; }
#elif defined(QUORVEX_NET_FILE)
// A big-endian machine reads the file's bytes into activeNet at start.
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

Net activeNet;
const uint8_t* DefaultNetBytes() { return quorvexNetBytes; }
uint32_t DefaultNetSize() { return quorvexNetSize; }
bool DefaultNetInPlace() { return false; }
#else
Net activeNet;
const uint8_t* DefaultNetBytes() { return nullptr; }
uint32_t DefaultNetSize() { return 0; }
bool DefaultNetInPlace() { return false; }
#endif
