#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of tools/nnue/slices on a tiny recipe: a folder made by "init", its driver started on one
core, a claim left by a killed driver cleared and its slice played again, a second driver refused,
the lanes stopped, and every slice equal to the datagen command of its seed; the manifest lists
the slices in order with their sha256.

  slices_test.py BUILD_DIR
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SLICES = os.path.join(HERE, '..', 'tools', 'nnue', 'slices')
BUILD = os.path.join(HERE, '..', 'build')


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def wait_for(test, what, timeout=120):
    end = time.time() + timeout
    while not test():
        if time.time() > end:
            raise AssertionError('waited %d s for %s' % (timeout, what))
        time.sleep(0.2)


class Slices(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='quorvex-slices-')
        self.dir = os.path.join(self.folder, 'gen')
        self.addCleanup(shutil.rmtree, self.folder, True)

    def drive(self, *args):
        return subprocess.run([os.path.join(self.dir, 'drive')] + list(args), capture_output=True,
                              universal_newlines=True, timeout=120)

    def test_slices_are_their_seeds_games_in_order(self):
        made = subprocess.run([SLICES, 'init', self.dir, '--seed-base', '90', '--games', '2', '--nodes', '200',
                               '--build', BUILD], capture_output=True, universal_newlines=True, timeout=60)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        again = subprocess.run([SLICES, 'init', self.dir, '--seed-base', '91', '--build', BUILD],
                               capture_output=True, universal_newlines=True, timeout=60)
        self.assertEqual(again.returncode, 1, 'a recipe overwritten')
        # What a driver killed mid-slice leaves: a claim without its end.
        os.makedirs(os.path.join(self.dir, 'claims', 's1'))
        with open(os.path.join(self.dir, 'claims', 's1', 's000001-0.bin'), 'wb') as f:
            f.write(b'\0' * 32)

        core = min(os.sched_getaffinity(0))
        started = self.drive('start', '1', str(core))
        self.assertEqual(started.returncode, 0, started.stdout + started.stderr)
        self.addCleanup(self.stop_at_once)
        self.assertEqual(self.drive('start', '1', str(core)).returncode, 1, 'two drivers at once')
        wait_for(lambda: os.path.exists(os.path.join(self.dir, 'slices', 's000003.json')), 'four slices')
        self.assertEqual(self.drive('stop').returncode, 0)
        wait_for(lambda: not os.path.exists(os.path.join(self.dir, 'driver.pid')), 'the driver to stop')

        listed = self.drive('manifest')
        self.assertEqual(listed.returncode, 0, listed.stdout + listed.stderr)
        with open(os.path.join(self.dir, 'manifest.json')) as f:
            m = json.load(f)
        files = m['files']
        self.assertEqual([e['slice'] for e in files], list(range(len(files))))
        self.assertEqual([e['seed'] for e in files], [90 + s for s in range(len(files))])
        self.assertEqual(m['positions'], sum(e['positions'] for e in files))
        for e in files:
            self.assertEqual(sha256(os.path.join(self.dir, e['path'])), e['sha256'])
            self.assertEqual(e['bytes'], 32 * e['positions'])
        # Each slice is the datagen command of its seed, wherever it is run.
        for s in (0, 1):
            direct = subprocess.run(
                [os.path.join(self.dir, 'bin', 'datagen'), 'selfplay', '--workers', '1', '--games', '2', '--nodes',
                 '200', '--seed', str(90 + s), '--openings', 'bin/openings.txt', '--net', 'bin/net.qxnn', '--out',
                 os.path.join(self.folder, 'direct%d' % s)], cwd=self.dir, capture_output=True, timeout=60)
            self.assertEqual(direct.returncode, 0)
            self.assertEqual(sha256(os.path.join(self.folder, 'direct%d-0.bin' % s)), files[s]['sha256'], s)

    def stop_at_once(self):
        pid_file = os.path.join(self.dir, 'driver.pid')
        if os.path.exists(pid_file):
            with open(pid_file) as f:
                os.killpg(int(f.read()), 15)


if __name__ == '__main__':
    if len(sys.argv) > 1:
        BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
