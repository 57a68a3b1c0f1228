# SPDX-License-Identifier: GPL-3.0-or-later
"""Talking to Fairy-Stockfish (Debian package fairy-stockfish) and other engines on pipes, for
tools/compare-nps, tests/oracles/perft-oracle and tests/oracles/random-games.

Every read runs under a watchdog: an engine that ends or stays silent too long is killed and the
tool stops with a message (or whatever its fail() does), instead of hanging. Our FEN writes H for the horse and E for the
elephant and numbers ranks 0..9 in moves; Fairy-Stockfish writes N and B and numbers ranks 1..10.
"""
import re
import subprocess
import sys
import threading

FSF = '/usr/games/fairy-stockfish'
TO_FSF = str.maketrans('HEhe', 'NBnb')
FROM_FSF = str.maketrans('NBnb', 'HEhe')


def translated(fen, table):
    """The FEN with its board field translated; the side field's b is black either way."""
    board, _, rest = fen.partition(' ')
    return board.translate(table) + (' ' + rest if rest else '')


def fsf_move_to_ours(move):
    m = re.fullmatch(r'([a-i])(\d+)([a-i])(\d+)', move)
    if not m:
        raise ValueError('odd move ' + move)
    return '%s%d%s%d' % (m.group(1), int(m.group(2)) - 1, m.group(3), int(m.group(4)) - 1)


class Engine:
    """A child engine; lines go in with send() and come back, without their newline, from until()."""

    def __init__(self, argv, cwd=None, timeout=600):
        self.timeout = timeout
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=cwd)

    def send(self, *lines):
        for line in lines:
            self.proc.stdin.write(line + '\n')
        self.proc.stdin.flush()

    def until(self, stop, timeout=None):
        """Lines up to and including the first for which stop (a predicate, or a prefix) holds."""
        if isinstance(stop, str):
            prefix = stop
            stop = lambda line: line.startswith(prefix)
        timeout = timeout or self.timeout
        watchdog = threading.Timer(timeout, self.proc.kill)
        watchdog.start()
        lines = []
        try:
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    self.fail('%s ended, or was silent for %d s' % (self.proc.args[0], timeout))
                line = line.rstrip('\n')
                lines.append(line)
                if stop(line):
                    return lines
        finally:
            watchdog.cancel()

    def fail(self, message):
        """What a dead or silent engine does to the tool: by default it stops it."""
        sys.exit(message)

    def close(self, quit_line='quit'):
        try:
            self.send(quit_line)
        except BrokenPipeError:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Fsf(Engine):
    """Fairy-Stockfish set to xiangqi on one thread."""

    def __init__(self, path=FSF, hash_mb=16, timeout=600):
        super().__init__([path], timeout=timeout)
        self.send('uci')
        self.until('uciok')
        self.send('setoption name UCI_Variant value xiangqi', 'setoption name Threads value 1',
                  'setoption name Hash value %d' % hash_mb, 'isready')
        self.until('readyok')

    def search(self, position, depth):
        """Nodes and milliseconds of the last info line of a fresh "go depth" from a UCI position."""
        self.send('ucinewgame', 'isready')
        self.until('readyok')
        self.send('position ' + position, 'go depth %d' % depth)
        info = [l for l in self.until('bestmove') if l.startswith('info depth')][-1]
        return (int(re.search(r' nodes (\d+)', info).group(1)),
                int(re.search(r' time (\d+)', info).group(1)))

    def perft(self, fen, depth):
        """({our move text: count}, total) of "go perft" from our FEN."""
        self.send('position fen ' + translated(fen, TO_FSF), 'go perft %d' % depth)
        lines = self.until('Nodes searched')
        divide = {}
        for line in lines:
            m = re.fullmatch(r'([a-i]\d+[a-i]\d+): (\d+)', line)
            if m:
                divide[fsf_move_to_ours(m.group(1))] = int(m.group(2))
        return divide, int(lines[-1].split(':')[1])

    def checkers(self, fen, moves=''):
        """Our FEN after the moves (Fairy-Stockfish's text), and whether the side to move is in check."""
        self.send('position fen %s%s' % (translated(fen, TO_FSF), ' moves ' + moves if moves else ''), 'd')
        lines = self.until('Checkers:')
        new_fen = next(l[5:] for l in lines if l.startswith('Fen: '))
        return translated(new_fen, FROM_FSF), lines[-1][len('Checkers:'):].strip() != ''
