#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of tools/nnue/pipeline on a small budget: two rounds made from nothing (the hand-made
terms, then a king net grown from the first round's plain one, with a two-game SPRT), the manifest's counts and hashes
against the files, and the whole line made again by "verify" byte for byte; a manifest whose
hash does not match what the commands make is caught.

  pipeline_test.py BUILD_DIR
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
BUILD = os.path.join(HERE, '..', 'build')


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


class Pipeline(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix='quorvex-pipeline-')
        cls.work = os.path.join(cls.folder, 'line')
        common = ['--workers', '2', '--games', '2', '--nodes', '500', '--epochs', '3', '--batch', '1024',
                  '--threads', '2', '--sprt-games', '2', '--tc', '2+0.02', '--match-arg=--max-moves',
                  '--match-arg=12', '--build', BUILD]
        # The second round grows a king net out of the first round's plain one.
        cls.made = subprocess.run(
            [sys.executable, PIPELINE, 'run', '--work', cls.work, '--rounds', '1', '--master-games', '300'] + common,
            capture_output=True, universal_newlines=True, timeout=600)
        if cls.made.returncode == 0:
            cls.made = subprocess.run(
                [sys.executable, PIPELINE, 'round', '--work', cls.work, '--layout', 'king', '--init-parent',
                 '--lr', '0.0005'] + common, capture_output=True, universal_newlines=True, timeout=600)
        manifest = os.path.join(cls.work, 'manifest.json')
        cls.manifest = json.load(open(manifest)) if os.path.exists(manifest) else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def verify(self, manifest, name):
        return subprocess.run([sys.executable, PIPELINE, 'verify', manifest, '--work', os.path.join(self.folder, name),
                               '--build', BUILD], capture_output=True, universal_newlines=True, timeout=600)

    def test_the_manifest_tells_the_files(self):
        self.assertEqual(self.made.returncode, 0, self.made.stdout + self.made.stderr)
        m = self.manifest
        self.assertEqual([r['round'] for r in m['rounds']], [1, 2])
        self.assertEqual([r['parent'] for r in m['rounds']], ['hand-made terms', 'round1/net.qxnn'])
        for r in m['rounds']:
            self.assertEqual([e['seed'] for e in r['data']], [r['seed_base'], r['seed_base'] + 1])
            for e in r['data']:
                path = os.path.join(self.work, e['file']['path'])
                self.assertEqual(e['games'], 2, e)
                self.assertEqual(sum(e['results'].values()), 2, e)
                self.assertEqual(os.path.getsize(path), 32 * e['positions'], e)
                self.assertEqual(sha256(path), e['file']['sha256'])
            self.assertEqual(sha256(os.path.join(self.work, r['train']['net']['path'])), r['train']['net']['sha256'])
            self.assertLess(r['train']['validation_loss'], r['train']['trivial_loss'])
        # Every round trains on all the self-play data so far and the master games.
        inputs = [i['path'] for i in m['rounds'][1]['train']['inputs']]
        self.assertEqual(inputs, ['round1/w0-0.bin', 'round1/w1-0.bin', 'round2/w0-0.bin', 'round2/w1-0.bin',
                                  'master.bin'])
        self.assertIn('skipped', m['rounds'][0]['sprt'])  # no engine without a net was given
        king = m['rounds'][1]['train']
        self.assertEqual((king['layout'], king['lr'], king['init']), ('king', 0.0005, 'round1/net.qxnn'))
        self.assertIn('--layout king --lr 0.0005 --init round1/net.qxnn', king['command'])
        self.assertEqual(m['rounds'][0]['train']['layout'], 'plain')
        self.assertRegex(m['rounds'][1]['sprt']['summary'][0], r'^match: round2 vs parent, .*, 2 games: ')

    def test_the_hand_made_terms_start_no_training(self):
        work = os.path.join(self.folder, 'no-parent')
        refused = subprocess.run([sys.executable, PIPELINE, 'plan', '--work', work, '--init-parent', '--build', BUILD],
                                 capture_output=True, universal_newlines=True, timeout=60)
        self.assertEqual(refused.returncode, 2, refused.stdout + refused.stderr)
        self.assertIn('--init-parent needs a parent net', refused.stderr)
        self.assertFalse(os.path.exists(os.path.join(work, 'manifest.json')))

    def test_verify_makes_the_same_files_again(self):
        self.assertEqual(self.made.returncode, 0, self.made.stdout + self.made.stderr)
        again = self.verify(os.path.join(self.work, 'manifest.json'), 'again')
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertIn('every file made again is the same', again.stdout)
        # A hash the commands do not make is a difference (the first round alone, to be quick).
        wrong = json.loads(json.dumps(self.manifest))
        del wrong['rounds'][1]
        wrong['rounds'][0]['train']['net']['sha256'] = '0' * 64
        path = os.path.join(self.folder, 'wrong.json')
        json.dump(wrong, open(path, 'w'))
        caught = self.verify(path, 'wrong')
        self.assertEqual(caught.returncode, 1, caught.stdout + caught.stderr)
        self.assertIn('1 of the files differ: round1 net', caught.stdout)


if __name__ == '__main__':
    if len(sys.argv) > 1:
        BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
