#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The data step of a round of the evaluation net as a Slurm job array: task T plays worker T's
# games (seed B + T), exactly as worker T of "tools/nnue/pipeline round" would. The round is
# planned first, and merged once every task has ended:
#
#   tools/nnue/pipeline plan --work DIR --workers W --games N --nodes K ...   (prints the sbatch line)
#   sbatch --array=0-$((W - 1)) --output=DIR/roundR/slurm-%a.out \
#          --export=ALL,QXNN_PIPELINE=/path/to/tools/nnue/pipeline,QXNN_WORK=DIR tools/nnue/pipeline.sbatch
#   tools/nnue/pipeline merge --work DIR
#
# DIR and the build (the one "plan" was given) must be on a file system every node sees. sbatch
# runs a copy of this script, so the pipeline is named by QXNN_PIPELINE, not found beside it.
# A failed task is run again alone: sbatch --array=T ... with the same line.
#SBATCH --job-name=qxnn-data
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --hint=nomultithread
set -eu
: "${QXNN_WORK:?QXNN_WORK names the folder of the line (see the top of pipeline.sbatch)}"
: "${SLURM_ARRAY_TASK_ID:?not a task of a job array: sbatch --array=0-N ...}"
exec python3 "${QXNN_PIPELINE:-${SLURM_SUBMIT_DIR:-.}/tools/nnue/pipeline}" task --work "$QXNN_WORK" \
  --index "$SLURM_ARRAY_TASK_ID"
