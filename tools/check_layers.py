#!/usr/bin/env python3
"""The layer rule, host -> game -> platform, checked on what the compiler and
the linker see, as part of the build.

  check_layers.py includes --source-dir DIR --include-root DIR --compiler CXX
                  --lib NAME INCLUDE_DIRS DEFINES SOURCES [--lib ...]
      Every header of the source tree that a library's source includes must
      come through the include directories the build gives that library
      (the links under --include-root), never straight from the tree: not
      through "../platform/port.h", not as a neighbour ("flight.h"). Lists
      are separated by '|'.

  check_layers.py symbols --nm NM [--forbid PREFIX ...] ARCHIVE...
      No archive may leave a symbol of the host (host::...) or of SDL
      undefined: the game and the platform call nothing above them. With
      --forbid, the prefixes given instead: the hosts call nothing of the
      server (host::server::), the server nothing of SDL.

Each violation is one line on standard error; the exit status is 1 if there
is any.
"""
import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def split_list(text):
    return [item for item in text.split('|') if item]


def dependencies(compiler, flags, source):
    """The headers the compiler reads for one source, as it found them."""
    result = subprocess.run([compiler, '-std=c++20', '-MM', *flags, source],
                            capture_output=True, text=True)
    if result.returncode != 0:
        return None, result.stderr.strip().splitlines()[:3]
    text = result.stdout.replace('\\\n', ' ')
    text = text.split(':', 1)[1] if ':' in text else ''
    # A space inside a path is written "\ ".
    paths = re.split(r'(?<!\\)\s+', text.strip())
    return [p.replace('\\ ', ' ') for p in paths if p], []


def inside(path, directory):
    return os.path.commonpath([path, directory]) == directory


def check_includes(args):
    source_dir = os.path.realpath(args.source_dir)
    include_root = os.path.normpath(os.path.abspath(args.include_root))
    jobs = []
    for name, include_dirs, defines, sources in args.lib:
        flags = ['-I' + d for d in split_list(include_dirs)]
        flags += ['-D' + d for d in split_list(defines)]
        for source in split_list(sources):
            jobs.append((name, flags, os.path.abspath(source)))
    problems = []
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda job: (job, dependencies(args.compiler, job[1], job[2])), jobs)
        for (name, _, source), (deps, errors) in results:
            shown = os.path.relpath(source, source_dir)
            if deps is None:
                problems.append(f'{name}: {shown} does not preprocess: ' + ' / '.join(errors))
                continue
            for dep in deps[1:]:  # the first is the source itself
                as_found = os.path.normpath(os.path.abspath(dep))
                if inside(as_found, include_root):
                    continue
                if inside(os.path.realpath(as_found), source_dir):
                    problems.append(f'{name}: {shown} reaches {os.path.relpath(as_found, source_dir)} '
                                    'around the include directories the build gives it')
    return problems


def check_symbols(args):
    problems = []
    for archive in args.archives:
        result = subprocess.run([args.nm, '-C', '-u', archive], capture_output=True, text=True)
        if result.returncode != 0:
            problems.append(f'{archive}: {args.nm} failed: {result.stderr.strip()}')
            continue
        member = archive
        for line in result.stdout.splitlines():
            line = line.strip()
            if line.endswith(':'):
                member = line[:-1]
                continue
            symbol = line.split(None, 1)[-1] if line else ''
            if any(symbol.startswith(prefix) for prefix in args.forbid):
                problems.append(f'{os.path.basename(archive)}({member}) calls {symbol}, which lies above it')
    return problems


def main():
    parser = argparse.ArgumentParser()
    modes = parser.add_subparsers(dest='mode', required=True)
    includes = modes.add_parser('includes')
    includes.add_argument('--source-dir', required=True)
    includes.add_argument('--include-root', required=True)
    includes.add_argument('--compiler', required=True)
    includes.add_argument('--lib', nargs=4, action='append', default=[],
                          metavar=('NAME', 'INCLUDE_DIRS', 'DEFINES', 'SOURCES'))
    symbols = modes.add_parser('symbols')
    symbols.add_argument('--nm', required=True)
    symbols.add_argument('--forbid', action='append', default=None)
    symbols.add_argument('archives', nargs='+')
    args = parser.parse_args()
    if args.mode == 'symbols' and args.forbid is None:
        args.forbid = ['host::', 'SDL_', '_SDL']
    problems = check_includes(args) if args.mode == 'includes' else check_symbols(args)
    for problem in problems:
        print('layer rule: ' + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
