#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the shipped book from the committed master games, byte for byte:
#   sh book/data/make_book.sh build/tools/makebook book/data/BOOK.DAT
set -e
here=$(dirname "$0")
exec "$1" --depth 40 --min-games 3 --results 100 --budget 16384 --min-plies 20 --coverage 10 \
  -o "$2" "$here/ccpd_master_games.iccs.tsv.gz"
