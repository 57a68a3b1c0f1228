#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of tools/match/match and tools/match/referee.cpp: the SPRT and Elo figures against values worked out by
hand (bc, 40 digits), the referee's verdicts, the opening lines against the script that makes
them, and the faults the match tool must catch, played against a stub engine that misbehaves on
its first turn.

  match_test.py BUILD_DIR            runs the tests
  match_test.py --engine MODE REF    is the stub engine (xboard; UCI when MODE starts with uci-),
                                     moves chosen with the referee
"""
import importlib.machinery
import importlib.util
import json
import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MATCH = os.path.join(HERE, '..', 'tools', 'match')
BUILD = os.path.join(HERE, '..', 'build')


def load_match():
    loader = importlib.machinery.SourceFileLoader('match_tool', os.path.join(MATCH, 'match'))
    found = importlib.util.spec_from_loader('match_tool', loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


def stub_engine(mode, referee_path):
    """Plays random legal moves; in its mode it fails on its first turn instead."""
    referee = subprocess.Popen([referee_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               universal_newlines=True, bufsize=1)

    def ask(line):
        referee.stdin.write(line + '\n')
        return referee.stdout.readline().split()

    def say(text):
        sys.stdout.write(text + '\n')
        sys.stdout.flush()

    rng = random.Random(7)
    if mode.startswith('uci-'):
        return uci_stub(mode[4:], ask, say, rng)
    plies, mine, st, post = 0, None, 1, False
    # In mode scoreN it plays as "good" and gives the score N with each move once asked to post.
    score = int(mode[5:]) if mode.startswith('score') else None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'protover':
            say('feature ping=1 setboard=0 usermove=1 myname="stub-%s" done=1' % mode)
        elif words[0] == 'quit':
            return
        elif words[0] == 'new':
            ask('new')
            plies, mine = 0, None
        elif words[0] == 'force':
            mine = None
        elif words[0] == 'st':
            st = int(words[1])
        elif words[0] == 'post':
            post = True
        elif words[0] == 'ping':
            say('pong ' + words[1])
        elif words[0] == 'usermove':
            if mode == 'claim' and mine is not None:
                say('Illegal move: ' + words[1])
                continue
            ask('move ' + words[1])
            plies += 1
        elif words[0] == 'go':
            mine = plies % 2
        else:
            continue
        if mine is None or plies % 2 != mine:
            continue
        if mode == 'resign':
            say('resign')
        elif mode == 'illegal':
            say('move e0e5')
        elif mode == 'crash':
            sys.exit(3)
        elif mode == 'late':
            time.sleep(st + 0.6)
        elif mode == 'silent':
            time.sleep(60)
        if mode in ('good', 'late', 'twice', 'claim') or score is not None:
            legal = ask('legal')[2:]
            mv = rng.choice(legal)
            if post and score is not None:
                say(' 1 %d 0 1 %s' % (score, mv))
            ask('move ' + mv)
            plies += 1
            say('move ' + mv)
            if mode == 'twice':  # and once more, on the opponent's turn
                say('move ' + mv)


def uci_stub(mode, ask, say, rng):
    """The stub in UCI: random legal moves, ranks 0-9; in its mode it fails on its first turn."""
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'uci':
            say('id name stub-uci-%s' % mode)
            say('uciok')
        elif words[0] == 'isready':
            say('readyok')
        elif words[0] == 'quit':
            return
        elif words[0] == 'position':
            ask('new')
            for mv in words[3:]:
                ask('move ' + mv)
        elif words[0] == 'go':
            if mode == 'illegal':
                say('bestmove e0e5')
            elif mode == 'none':
                say('bestmove (none)')
            elif mode == 'silent':
                time.sleep(60)
            else:
                mv = rng.choice(ask('legal')[2:])
                if mode.startswith('score'):  # the score, then a bound that must not count
                    say('info depth 1 score cp %s pv %s' % (mode[5:], mv))
                    say('info depth 2 score cp %d lowerbound pv %s' % (-int(mode[5:]), mv))
                say('bestmove ' + mv)
                if mode == 'twice':
                    say('bestmove a0a1')


class Statistics(unittest.TestCase):
    def setUp(self):
        self.m = load_match()

    def test_elo_and_bounds(self):
        m = self.m
        self.assertAlmostEqual(m.elo_of_score(0.75), 190.848501887865, places=9)
        self.assertAlmostEqual(m.elo_of_score(0.5), 0.0)
        self.assertAlmostEqual(m.score_of_elo(m.elo_of_score(0.3)), 0.3)
        lo, hi = m.llr_bounds(0.05, 0.05)
        self.assertAlmostEqual(lo, -2.9444389791664403)
        self.assertAlmostEqual(hi, 2.9444389791664403)
        lo, hi = m.llr_bounds(0.05, 0.1)
        self.assertAlmostEqual(lo, -2.2512917986064953)  # ln(0.1/0.95)
        self.assertAlmostEqual(hi, 2.8903717578961645)   # ln(0.9/0.05)

    def test_llr_and_interval(self):
        m = self.m
        cases = [  # counts, values, elo0, elo1, LLR, Elo, 95% half width
            ([120, 100, 80], m.TRINOMIAL, 0, 10, 1.5823665806672389, 46.602227628574864, 32.341197449613064),
            ([5, 20, 40, 25, 10], m.PENTANOMIAL, -2, 8, 0.7435252364845202, 26.106692605036612, 34.826425303956528),
        ]
        for counts, values, elo0, elo1, llr, elo, err in cases:
            with self.subTest(counts=counts):
                self.assertAlmostEqual(m.llr(counts, values, elo0, elo1), llr, places=9)
                got_elo, got_err = m.elo_interval(counts, values)
                self.assertAlmostEqual(got_elo, elo, places=9)
                self.assertAlmostEqual(got_err, err, places=9)
        # An interval that reaches past a score of 0 or 1 is told by its ends.
        self.assertEqual(m.elo_text([120, 100, 80], m.TRINOMIAL), '+46.6 +/- 32.3 (95%)')
        self.assertEqual(m.elo_text([0, 0, 0, 1, 19], m.PENTANOMIAL), '+759.1 (95%: +567.5 to +inf)')
        self.assertEqual(m.elo_text([3, 0, 0], m.TRINOMIAL), '+inf (95%: +650.6 to +inf)')
        # A result of one kind only still decides: all draws for equal strength, all wins for H1.
        self.assertLess(m.llr([0, 200, 0], m.TRINOMIAL, 0, 10), -2.95)
        self.assertGreater(m.llr([0, 0, 0, 0, 3], m.PENTANOMIAL, 0, 10), 2.95)
        self.assertEqual(m.llr([0, 0, 0], m.TRINOMIAL, 0, 10), 0.0)


class Referee(unittest.TestCase):
    def play(self, setup, moves, *flags):
        text = setup + '\n' + ''.join('move %s\n' % mv for mv in moves) + 'quit\n'
        out = subprocess.run([os.path.join(BUILD, 'tools', 'referee')] + list(flags), input=text,
                             capture_output=True, universal_newlines=True, check=True).stdout.splitlines()
        return out[setup.count('\n') + 1:]

    def test_verdicts(self):
        rook_checks = ['a1a9', 'e9e8', 'a9a8', 'e8e9', 'a8a9', 'e9e8', 'a9a8', 'e8e9', 'a8a9']
        horse_chase = ['c4d6', 'b5a5', 'd6c4', 'a5b5'] * 2 + ['c4d6']
        checks_chase = ['a8a9', 'e9e8', 'a9a8', 'e8e9'] * 2 + ['a8a9']
        horses = ['h0g2', 'h9g7', 'g2h0', 'g7h9', 'h0g2', 'h9g7', 'g2h0']
        cases = [  # setup, moves, answer to the last move
            ('new', ['h2e2'], 'ok *'),
            ('new', ['h2e3'], 'illegal'),
            ('new', ['h9g7'], 'illegal'),                      # black's piece, red to move
            ('new', ['h2e2x'], 'illegal'),
            ('new', ['h0g2', 'h9g7', 'g2h0', 'g7h9'] * 2, 'ok 1/2-1/2 repetition'),
            ('fen 4k4/9/9/9/9/9/9/9/R8/3K5 w', rook_checks, 'ok 0-1 perpetual check by red'),
            ('fen 4k4/9/9/9/9/9/9/9/R8/3K5 w', rook_checks[:8], 'ok *'),  # second occurrence only
            ('fen 3k5/9/9/9/9/9/9/9/4R4/4K4 w', ['e1d1'], 'ok 1-0 checkmate'),  # with the kings' file
            ('fen 3k5/9/4R4/9/9/9/9/9/9/4K4 w', ['e7e8'], 'ok 1-0 no legal move'),
            ('fen 4k4/9/9/9/9/9/9/9/4R4/4K4 w', ['e1d1'], 'illegal'),  # opens the kings' file
            # A horse chasing a rook: the rook's side repeats first, and the game goes on until
            # the chaser repeats too, as XBoard judges it.
            ('fen 5k3/9/9/9/1r7/2H6/9/9/9/3K5 w', horse_chase[:8], 'ok *'),
            ('fen 5k3/9/9/9/1r7/2H6/9/9/9/3K5 w', horse_chase, 'ok 0-1 perpetual chase by red'),
            ('fen 5k3/9/9/9/1c5r1/2H6/9/9/9/3K5 w', horse_chase[:8], 'ok 1/2-1/2 repetition'),  # protected
            # Red checks, black's king steps uncover a cannon on the rook: the checker loses.
            ('fen 4k1e1c/R5h1c/9/9/9/9/9/9/9/3K5 w', checks_chase, 'ok 0-1 perpetual check by red'),
            ('rules 3\nfen 3k3h1/9/9/9/9/9/9/9/9/R3K2H1 w', horses[:6], 'ok 1/2-1/2 move limit'),
            # A check and its answer do not count, a capture resets.
            ('rules 3\nfen 3k3h1/9/9/9/9/9/9/9/9/R3K2H1 w', ['a0a9', 'd9d8'] + horses[:6], 'ok 1/2-1/2 move limit'),
            ('rules 3\nfen 3k3h1/9/6P2/9/9/9/9/9/9/R3K2H1 w', ['h0g2', 'h9i7', 'g2h0', 'i7h9', 'h0g2', 'h9g7'],
             'ok *'),
            ('rules 0\nfen 3k3h1/9/9/9/9/9/9/9/9/R3K2H1 w', horses[:7], 'ok *'),
        ]
        for setup, moves, last in cases:
            with self.subTest(setup=setup, moves=moves):
                answers = self.play(setup, moves)
                self.assertEqual(answers[-1], last)
                self.assertTrue(all(a == 'ok *' for a in answers[:-1]), answers)

    def test_the_move_limit_is_set_by_flag_or_command(self):
        shuffle = ['h0g2', 'h9g7', 'g2h0', 'g7h9'] * 2
        self.assertEqual(self.play('new', shuffle[:6], '--rule-moves', '3')[-1], 'ok 1/2-1/2 move limit')
        referee = os.path.join(BUILD, 'tools', 'referee')
        p = subprocess.run([referee], input='rules x\nrules 0\n', capture_output=True, universal_newlines=True)
        self.assertEqual(p.stdout.splitlines(), ['error: bad move limit: x', 'ok'])
        p = subprocess.run([referee, '--rule-moves', '-1'], input='quit\n', capture_output=True, universal_newlines=True)
        self.assertEqual(p.returncode, 2)


class Openings(unittest.TestCase):
    def test_the_committed_lines_are_what_the_script_makes(self):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, 'openings.txt')
            subprocess.run([sys.executable, os.path.join(MATCH, 'make-openings'), '--out', out], check=True,
                           capture_output=True)
            with open(out, 'rb') as made, open(os.path.join(MATCH, 'openings.txt'), 'rb') as committed:
                self.assertEqual(made.read(), committed.read())


class Faults(unittest.TestCase):
    def run_match(self, mode, *extra, first=None, second='good'):
        stub = lambda m: '%s %s --engine %s %s' % (sys.executable, os.path.abspath(__file__), m,
                                                    os.path.join(BUILD, 'tools', 'referee'))
        if mode.startswith('uci-'):
            extra = ('--first-proto', 'uci') + extra
        cmd = [sys.executable, os.path.join(MATCH, 'match'), '--first', first or stub(mode), '--second', stub(second),
               '--st', '1', '--games', '2', '--concurrency', '2', '--grace', '0.1', '--hang', '1',
               '--referee', os.path.join(BUILD, 'tools', 'referee'), '--fail-on-fault', '--quiet'] + list(extra)
        p = subprocess.run(cmd, capture_output=True, universal_newlines=True, timeout=120)
        return p.returncode, p.stdout + p.stderr

    def test_faults_lose_and_fail_the_run(self):
        cases = [  # mode, fault kind
            ('illegal', 'illegal move'),
            ('twice', 'illegal move'),
            ('claim', 'false claim'),
            ('crash', 'crash'),
            ('late', 'time'),
            ('silent', 'hang'),
        ]
        for mode, kind in cases + [  # the same faults of a UCI engine
                ('uci-illegal', 'illegal move'), ('uci-none', 'illegal move'), ('uci-twice', 'illegal move'),
                ('uci-silent', 'hang')]:
            with self.subTest(mode=mode):
                rc, out = self.run_match(mode)
                self.assertEqual(rc, 1, out)
                self.assertIn('faults of stub-%s: 2 (%s 2)' % (mode, kind), out)
                self.assertIn('faults of stub-good: 0', out)
                self.assertIn('+0 -2 =0', out)

    def test_an_option_the_engine_lacks_stops_the_match(self):
        rc, out = self.run_match('good', '--first-option', 'Style=Full')
        self.assertEqual(rc, 2, out)
        self.assertNotIn('game 1:', out)

    def test_resigning_is_no_fault(self):
        rc, out = self.run_match('resign')
        self.assertEqual(rc, 0, out)
        self.assertIn('faults of stub-resign: 0', out)
        self.assertIn('+0 -2 =0', out)

    def test_sprt_stops_at_a_bound(self):
        rc, out = self.run_match('resign', '--sprt', '--games', '40')
        self.assertEqual(rc, 0, out)
        self.assertIn('H0 accepted', out)
        played = int(out.split(' games: ')[0].split()[-1])
        self.assertTrue(20 <= played < 40, out)  # not before --sprt-min-games

    def test_our_engine_plays_in_uci(self):
        # In both of its rank numberings; moves read in the wrong one would be illegal or refused.
        engine = os.path.join(BUILD, 'quorvex', 'quorvex')
        for extra in ([], ['--first-option', 'RanksFromOne=true', '--first-ranks-from-one']):
            with self.subTest(extra=extra):
                # A second of grace: sanitizer builds on a loaded machine overrun a second a move.
                rc, out = self.run_match('uci-engine', '--max-moves', '6', '--first-option', 'Style=Full', '--grace', '1',
                                         *extra, first=engine)
                self.assertEqual(rc, 0, out)
                self.assertRegex(out, r'faults of Quorvex [^:]*: 0\n')
                self.assertEqual(out.count('{move cap (6 moves)}'), 2, out)

    def test_adjudication_needs_both_engines_scores(self):
        cases = [  # first, second, options, what the two games end in
            ('score700', 'score-700', ['--resign', '3', '600'], '+2 -0 =0', '600 or more ahead in both'),
            ('uci-score-700', 'score700', ['--resign', '3', '600'], '+0 -2 =0', '600 or more ahead in both'),
            ('score700', 'score700', ['--resign', '3', '600'], '+0 -0 =2', 'move cap (12 moves)'),
            ('score700', 'good', ['--resign', '3', '600'], '+0 -0 =2', 'move cap (12 moves)'),
            ('score5', 'uci-score-5', ['--draw', '4', '2', '10'], '+0 -0 =2', 'adjudication: both engines\' scores within 10'),
            ('score5', 'score30', ['--draw', '4', '2', '10'], '+0 -0 =2', 'move cap (12 moves)'),
        ]
        for first, second, options, counts, reason in cases:
            with self.subTest(first=first, second=second):
                extra = ['--second-proto', 'uci'] if second.startswith('uci-') else []
                rc, out = self.run_match(first, '--max-moves', '12', '--pgn', os.devnull, *(options + extra),
                                         second=second)
                self.assertEqual(rc, 0, out)
                self.assertIn(counts, out)
                self.assertEqual(out.count(reason), 2, out)

    def test_a_resumed_match_goes_on_where_it_stopped(self):
        with tempfile.TemporaryDirectory() as folder:
            kept = os.path.join(folder, 'match.jsonl')
            rc, out = self.run_match('good', '--max-moves', '6', '--resume', kept)
            self.assertEqual(rc, 0, out)
            with open(kept) as f:
                header, *games = f.read().splitlines()
            # Two games run at once, so either may have been written first.
            first, second = sorted(games, key=lambda l: json.loads(l)['number'])
            # Killed while game 1 was being written (cut short) and before game 3 ended.
            with open(kept, 'w') as f:
                f.write('\n'.join([header, second, first[:20]]))
            rc, out = self.run_match('good', '--max-moves', '6', '--resume', kept, '--games', '4')
            self.assertEqual(rc, 0, out)
            self.assertIn('match: 1 games taken from %s, 1 to play again' % kept, out)
            self.assertRegex(out, r'game 1: .*\n')
            self.assertNotRegex(out, r'game 2: ')
            self.assertIn(', 4 games: +0 -0 =4', out)
            with open(kept) as f:
                self.assertEqual(sorted(json.loads(l)['number'] for l in f.read().splitlines()[1:] if l.endswith('}')),
                                 [0, 1, 2, 3])
            # Another match (here another move cap) is refused and leaves the file alone.
            rc, out = self.run_match('good', '--max-moves', '7', '--resume', kept)
            self.assertEqual(rc, 2, out)
            self.assertIn('holds another match', out)

    def test_games_end_by_the_rules_or_the_cap(self):
        rc, out = self.run_match('good', '--max-moves', '8', '--pgn', os.devnull)
        self.assertEqual(rc, 0, out)
        self.assertIn('faults of stub-good #1: 0', out)
        self.assertEqual(out.count('{move cap (8 moves)}'), 2, out)


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] == '--engine':
        stub_engine(sys.argv[2], sys.argv[3])
        sys.exit(0)
    if len(sys.argv) > 1:
        BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main()
