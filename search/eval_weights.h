#pragma once
// Weights of the full style's evaluation terms, {middle game, end game}, in the unit of the
// piece-square values. Set by hand; tools/tune rewrites this file from the master games.
#include <cstdint>

#include "search/eval_terms.h"

// clang-format off
constexpr int16_t kEvalWeight[kEvalTermCount][2] = {
  {    0,    0 },  // Advisor
  {    0,    0 },  // Elephant
  {    0,    8 },  // Horse
  {    0,    0 },  // Rook
  {    4,   -8 },  // Cannon
  {    2,    6 },  // PawnCrossed
  {    3,    3 },  // PawnCentral
  {    4,    6 },  // PawnPair
  {   -4,   -6 },  // PawnBottom
  {    1,    1 },  // RookMobility
  {    3,    1 },  // RookOpenFile
  {    2,    2 },  // HorseMobility
  {   -2,   -1 },  // HorseLegBlocked
  {   -6,   -6 },  // HorseTrapped
  {   -3,   -3 },  // HorseEdge
  {    1,    0 },  // CannonMobility
  {    1,    1 },  // CannonCapture
  {   30,   10 },  // HollowCannon
  {    8,    2 },  // BottomCannon
  {    6,    3 },  // ZoneRook
  {    6,    3 },  // ZoneHorse
  {    4,    2 },  // ZoneCannon
  {    4,    4 },  // ZonePawn
  {   -3,   -3 },  // AdvisorMissing
  {   -2,   -2 },  // ElephantMissing
  {   -4,    0 },  // KingRaised
  {    4,    2 },  // AdvisorsLinked
  {    4,    2 },  // ElephantsLinked
  {    4,    2 },  // RooksLinked
};
// clang-format on
