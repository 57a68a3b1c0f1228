#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of a round of tools/nnue/pipeline made as a Slurm job array, without Slurm: the round is
planned, the tasks of tools/nnue/pipeline.sbatch are run by hand with SLURM_ARRAY_TASK_ID set
(out of order), merged, and the line must equal, byte for byte, the same round made on one
machine by "round". A merge with a task missing or a file that is not its task's is refused.

  pipeline_array_test.py BUILD_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PIPELINE = os.path.join(HERE, '..', 'tools', 'nnue', 'pipeline')
SBATCH = os.path.join(HERE, '..', 'tools', 'nnue', 'pipeline.sbatch')
BUILD = os.path.join(HERE, '..', 'build')
ROUND = ['--workers', '3', '--games', '1', '--nodes', '300', '--master-games', '100', '--epochs', '1', '--batch',
         '512', '--sprt-games', '0', '--seed-base', '70']


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def untimed(value):
    """A manifest or a part of one without the core time its steps took."""
    if isinstance(value, dict):
        return {k: untimed(v) for k, v in value.items() if k not in ('cpu_seconds', 'core_hours')}
    return [untimed(v) for v in value] if isinstance(value, list) else value


def files(folder):
    """Every file of a line but the logs: its sha256, or for the manifest and its parts their contents
    without the times."""
    out = {}
    for base, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(base, n)
            if n.endswith('.json') and n != 'plan.json':
                with open(path) as f:
                    out[os.path.relpath(path, folder)] = untimed(json.load(f))
            elif not n.endswith(('.log', '.out')):
                out[os.path.relpath(path, folder)] = sha256(path)
    return out


class JobArray(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='quorvex-array-')
        self.addCleanup(shutil.rmtree, self.folder, True)

    def pipeline(self, *args):
        return subprocess.run([sys.executable, PIPELINE] + list(args), capture_output=True, universal_newlines=True,
                              timeout=300)

    def array_task(self, work, index):
        env = dict(os.environ, QXNN_WORK=work, QXNN_PIPELINE=PIPELINE, SLURM_ARRAY_TASK_ID=str(index))
        return subprocess.run(['bash', SBATCH], env=env, capture_output=True, universal_newlines=True, timeout=300)

    def test_an_array_round_is_the_one_machine_round(self):
        one, array = os.path.join(self.folder, 'one'), os.path.join(self.folder, 'array')
        made = self.pipeline('round', '--work', one, '--build', BUILD, *ROUND)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)

        planned = self.pipeline('plan', '--work', array, '--build', BUILD, *ROUND)
        self.assertEqual(planned.returncode, 0, planned.stdout + planned.stderr)
        self.assertIn('seeds 70 to 72', planned.stdout)
        self.assertRegex(planned.stdout, r'sbatch --array=0-2 --output=\S+/round1/slurm-%a\.out ')
        self.assertNotEqual(self.pipeline('plan', '--work', array, '--build', BUILD, *ROUND).returncode, 0,
                            'a round planned twice')
        for index in (2, 0):
            ran = self.array_task(array, index)
            self.assertEqual(ran.returncode, 0, ran.stdout + ran.stderr)
            self.assertIn('task %d (seed %d)' % (index, 70 + index), ran.stdout)
        early = self.pipeline('merge', '--work', array)
        self.assertEqual(early.returncode, 1, early.stdout + early.stderr)
        self.assertIn('1 of 3 tasks have not ended: 1', early.stderr)
        beyond = self.array_task(array, 3)
        self.assertEqual(beyond.returncode, 2, beyond.stdout + beyond.stderr)
        self.assertEqual(self.array_task(array, 1).returncode, 0)

        # A slice that is not the one its task made (cut short by a task run again) is refused.
        slice1 = os.path.join(array, 'round1', 'w1-0.bin')
        whole = read(slice1)
        write(slice1, whole[:-32])
        cut = self.pipeline('merge', '--work', array)
        self.assertEqual(cut.returncode, 1, cut.stdout + cut.stderr)
        self.assertIn('task 1: round1/w1-0.bin is not the file', cut.stderr)
        write(slice1, whole)

        merged = self.pipeline('merge', '--work', array)
        self.assertEqual(merged.returncode, 0, merged.stdout + merged.stderr)
        # The manifest (the data in worker order, the training's inputs, the net) and every file.
        self.assertEqual(files(one), files(array))
        with open(os.path.join(array, 'manifest.json')) as f:
            hours = json.load(f)['rounds'][0]['core_hours']
        self.assertEqual(sorted(hours), ['data', 'master', 'sprt', 'train'])
        self.assertGreater(hours['data'], 0)


if __name__ == '__main__':
    if len(sys.argv) > 1:
        BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
