// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped net, built into the engine from its file (nnue.cmake names it in
// QUORVEX_NET_FILE), so that the engine needs no file beside its book.
#include "search/full/nnue/net.h"

#include <cstddef>

#ifdef QUORVEX_NET_FILE
// The file's bytes and their count, as the rodata section of either layout below holds them.
#define QUORVEX_NET_BYTES                  \
  ".balign 64\n"                           \
  "quorvexNetBytes:\n"                     \
  ".incbin \"" QUORVEX_NET_FILE "\"\n"      \
  "quorvexNetEnd:\n"                       \
  ".balign 4\n"                            \
  "quorvexNetSize:\n"                      \
  ".long quorvexNetEnd - quorvexNetBytes\n" \
  ".globl quorvexNetBytes\n"               \
  ".globl quorvexNetSize\n"
#endif

#if defined(QUORVEX_NET_FILE) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Twice: the file's bytes as they are, read only, for ResetNet to load the net again after
// another one; and activeNet itself, in the writable data, already holding the file's arrays as
// Net lays them out: the first layer's bias and its rows of the plain layout, zeros for the rows
// only a king net uses, the dense layers, then the scale from the header, then zeros for the
// layout (plain) and the prepared fields. The engine then starts without copying the net: the
// system brings in its pages as they are first read, and never those of the zeros. A file of
// another shape is laid out all the same, then copied over (another layout) or refused by its
// header at start. The function is never called: its assembly only lays out the data, with the
// sizes the compiler knows.
constexpr uint32_t kRowBytes = sizeof(Net::ftWeights[0]);
constexpr uint32_t kPlainPart = sizeof(Net::ftBias) + kNetPieceFeatures * kRowBytes;
constexpr uint32_t kKingRowsBytes = (kNetMostFeatures - kNetPieceFeatures) * kRowBytes;
constexpr uint32_t kDensePart = offsetof(Net, outBias) + sizeof(Net::outBias) - offsetof(Net, l2Weights);
static_assert(offsetof(Net, ftBias) == 0 && offsetof(Net, ftWeights) == sizeof(Net::ftBias) &&
                  offsetof(Net, l2Weights) == offsetof(Net, ftWeights) + sizeof(Net::ftWeights),
              "Net's first layer laid out as the file's, the king rows between it and the dense layers");
static_assert(offsetof(Net, scoreScale) == offsetof(Net, outBias) + sizeof(Net::outBias) &&
                  offsetof(Net, layout) == offsetof(Net, scoreScale) + sizeof(Net::scoreScale) && kNetPlain == 0,
              "the scale right after the dense layers, then the layout, plain as zeros");
__attribute__((used)) static void LayOutBuiltInNet() {
  asm(".pushsection .rodata\n" QUORVEX_NET_BYTES
      ".section .data\n"
      ".balign 64\n"
      ".globl activeNet\n"
      ".type activeNet, @object\n"
      ".size activeNet, %c0\n"
      "activeNet:\n"
      ".incbin \"" QUORVEX_NET_FILE "\", %c1, %c3\n"
      ".skip %c4\n"
      ".incbin \"" QUORVEX_NET_FILE "\", %c1 + %c3, %c5\n"
      ".incbin \"" QUORVEX_NET_FILE "\", %c2, 4\n"
      ".skip %c0 - (. - activeNet)\n"
      ".popsection\n"
      :
      : "i"(sizeof(Net)), "i"(kNetHeaderBytes), "i"(kNetScaleOffset), "i"(kPlainPart), "i"(kKingRowsBytes),
        "i"(kDensePart));
}
extern "C" const uint8_t quorvexNetBytes[];
extern "C" const uint32_t quorvexNetSize;

const uint8_t* DefaultNetBytes() { return quorvexNetBytes; }
uint32_t DefaultNetSize() { return quorvexNetSize; }
bool DefaultNetInPlace() { return true; }
#elif defined(QUORVEX_NET_FILE)
// A big-endian machine reads the file's bytes into activeNet at start.
asm(".section .rodata\n" QUORVEX_NET_BYTES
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
