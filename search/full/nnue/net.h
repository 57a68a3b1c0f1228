// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's learned evaluation: a small network whose first layer is a sum of weight
// rows, one per piece on its square, kept for each side's point of view (the accumulator) and
// brought up to date lazily from the moves made (see accumulator.h). All arithmetic is integer
// and exact, so the SIMD path and the portable one give the same score.
//
// Layers: for each point of view the features of its layout (below) -> kNetHidden int16 sums; the
// side to move's sums then the other side's, clamped to 0..kNetActMax, -> kNetL2 -> kNetL3 ->
// one output, each hidden layer clamped the same way. Activations count kNetActMax for 1.0,
// weights of the dense layers kNetWeightOne, their biases kNetActMax x kNetWeightOne; the output
// times scoreScale / 16 / (kNetActMax x kNetWeightOne) is the score in search units.
//
// Two layouts of the features, both seen from a side's point of view (the board turned for black
// and the colours swapped, so "own" and "foe" pieces):
// - kNetPlain: 1260 features, 14 piece codes x 90 squares.
// - kNetKing: the same 1260 for each of kNetKingBuckets squares of the side's own king, so that a
//   piece near its king and the same piece far from it weigh apart. The palace's 9 squares give 6
//   buckets: the board is mirrored left to right when the king stands on the right-hand file (as
//   the side sees it), which Xiangqi's symmetry allows, so the two side files share their rows.
//
//          file d  e  f          bucket = 2 x (row - 7) + (king off file e), the row as the side
//   row 7       1  0  1                   sees it (9 its back rank)
//   row 8       3  2  3
//   row 9       5  4  5
//
// A king move changes its side's bucket, so it sums that side's accumulator afresh.
#include <cstdint>

enum NetLayout : int32_t { kNetPlain = 0, kNetKing = 1 };
constexpr int kNetPieceFeatures = 14 * 90;
constexpr int kNetKingBuckets = 6;
constexpr int kNetMostFeatures = kNetKingBuckets * kNetPieceFeatures;
#ifndef QUORVEX_NET_HIDDEN
#define QUORVEX_NET_HIDDEN 256
#endif
constexpr int kNetHidden = QUORVEX_NET_HIDDEN;
constexpr int kNetL2 = 16;
constexpr int kNetL3 = 32;
constexpr int kNetActMax = 255;
constexpr int kNetWeightShift = 6;
constexpr int kNetWeightOne = 1 << kNetWeightShift;
// The file versions: 2 holds a plain net (1 was 2 with the checksum over the payload alone), 3
// names its layout in the header.
constexpr uint32_t kNetVersion = 2;
constexpr uint32_t kNetLayoutVersion = 3;

inline int NetFeatureCount(int layout) { return layout == kNetKing ? kNetMostFeatures : kNetPieceFeatures; }

struct alignas(64) Net {
  int16_t ftBias[kNetHidden];
  int16_t ftWeights[kNetMostFeatures][kNetHidden];  // the first NetFeatureCount(layout) rows in use
  int16_t l2Weights[kNetL2][2 * kNetHidden];
  int32_t l2Bias[kNetL2];
  int16_t l3Weights[kNetL3][kNetL2];
  int32_t l3Bias[kNetL3];
  int16_t outWeights[kNetL3];
  int32_t outBias;
  int32_t scoreScale;  // search units for an output of 1.0, times 16
  int32_t layout;      // a NetLayout
  // Made from the fields above by PrepareNet, never read from or written to a file: the second
  // layer's weights as bytes, for the SIMD path, and whether they fit (each weight in -128..127
  // and no sum of four products the byte kernel forms in 16 bits able to leave that range).
  alignas(64) int8_t l2Bytes[kNetL2][2 * kNetHidden];
  int32_t l2FitsBytes;
};

// Makes net's derived fields. The loads call it; a net filled in memory must be prepared before
// it evaluates (an unprepared zeroed net takes the 16-bit path, which needs nothing).
void PrepareNet(Net& net);

// The net the engine evaluates with, and whether one is loaded: the full style evaluates with
// it whenever one is.
extern Net activeNet;
extern bool netLoaded;
// Bumped whenever activeNet changes: accumulators and scores kept for an older net are dropped
// by their owner before it next evaluates (accumulator.h).
extern int netGeneration;
// Whether the engine starts with the built-in net loaded.
constexpr bool kNetOnAtStart = true;
// Loads the built-in net; false when the build has none.
bool LoadBuiltInNet();
// Back to the net the engine starts with (the built-in one when kNetOnAtStart, else none).
void ResetNet();
// The SIMD path (AVX2) is used: set at start when the processor has it; tests switch it.
extern bool netUseSimd;
bool NetSimdAvailable();
// Within the SIMD path, the second layer's byte kernel in AVX-VNNI (the same sums in fewer
// instructions): set at start when the processor has it; tests switch it.
extern bool netUseVnni;
bool NetVnniAvailable();

// How one point of view reads the board under a net's layout: the first feature of its king's
// bucket and whether files are mirrored. The plain layout's is {0, false} whatever the board.
struct NetView {
  int base;
  bool mirror;
};
// The view of side view (0 red, 1 black) whose king stands on grid square kingGrid (-1: none). A
// king outside its palace (a set-up board) or none reads as one on its home square.
inline NetView NetViewOf(int layout, int view, int kingGrid) {
  if (layout != kNetKing) return NetView{0, false};
  const int g = kingGrid < 0 || kingGrid > 89 ? -1 : view == 0 ? kingGrid : 89 - kingGrid;
  const int row = g / 9, file = g % 9;
  if (g < 0 || row < 7 || file < 3 || file > 5) return NetView{4 * kNetPieceFeatures, false};
  return NetView{(2 * (row - 7) + (file != 4)) * kNetPieceFeatures, file == 5};
}
// The feature of piece code (0..13: kind for red, 7 + kind for black) on grid square (9 x row +
// file, row 0 black's back rank) from side view's point of view, read through v.
inline int NetFeature(int view, NetView v, int code, int grid) {
  int g = view == 0 ? grid : 89 - grid;
  if (v.mirror) g += 8 - 2 * (g % 9);
  return v.base + (view == 0 ? code : code < 7 ? code + 7 : code - 7) * 90 + g;
}
// The plain layout's feature.
inline int NetFeature(int view, int code, int grid) { return NetFeature(view, NetView{0, false}, code, grid); }

// The net file: the header, little-endian uint32s after the magic "QXNN", then the payload:
// Net's arrays in declaration order (the first layer's rows in use only), little-endian,
// outBias last.
//   version 2 (36 bytes): version, features, hidden, l2, l3 sizes, scoreScale as int32, payload
//     bytes, and an FNV-1a checksum of the header's first 32 bytes and the payload; a plain net.
//     Version 1 had the checksum of the payload alone.
//   version 3 (44 bytes): version, layout (a NetLayout), king buckets, features, hidden, l2, l3
//     sizes, scoreScale, payload bytes, and the checksum of the header before it and the payload.
// A plain net is written as version 2, a king net as version 3.
// The shipped net is a plain one of version 2: default_net.cpp lays its file out in activeNet by
// these offsets.
constexpr uint32_t kNetHeaderBytes = 36;
constexpr uint32_t kNetScaleOffset = 24;
// Reads a net file into activeNet; false (activeNet unchanged) when it cannot be read, is not a
// regular file, or is not a net of a shape this engine evaluates: a scoreScale outside 1..1000
// units (x 16), or a dense layer whose sums could overflow 32 bits, is refused too.
bool LoadNetFile(const char* path);
bool LoadNetBytes(const uint8_t* bytes, uint32_t size);
// Writes net as a file; false on a write error.
bool SaveNetFile(const Net& net, const char* path);

// The bound of a net's score: the evaluation's own (kEvalLimit), clear of the mate range.
constexpr int kNetScoreLimit = 9000;
// The dense layers on the two accumulators (the side to move's first): the score in search
// units for the side to move, within -kNetScoreLimit..kNetScoreLimit.
int NetOutput(const Net& net, const int16_t* own, const int16_t* foe);
// acc += (or -=) the feature's row.
void NetAddFeature(const Net& net, int16_t* acc, int feature);
void NetSubFeature(const Net& net, int16_t* acc, int feature);
// acc = the bias + the rows of the features: the sums of a board.
void NetSumFeatures(const Net& net, int16_t* acc, const int* features, int count);
// next = prev - the row of gone + the row of come - the row of taken (taken < 0: nothing taken),
// in one pass that reads prev and writes next once: a move's update of one point of view.
void NetMoveFeatures(const Net& net, const int16_t* prev, int16_t* next, int gone, int come, int taken);

// Built in by default_net.cpp: the shipped net file's bytes (null and 0 when the build has none),
// and whether activeNet starts out holding its arrays already (a little-endian build with a net).
const uint8_t* DefaultNetBytes();
uint32_t DefaultNetSize();
bool DefaultNetInPlace();
