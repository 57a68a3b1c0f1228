#include "search/classic/evaluate.h"

#include "board/position.h"

int StaticScore() {
  int diff = position.redSum - position.blackSum;
  return (position.side == kRed ? diff : -diff) + kTempo;
}
