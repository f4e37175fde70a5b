#!/usr/bin/env python3
"""No include circle among the files of one folder: the folder's modules
(a module is a file's name without .h or .cpp) must include one another in
layers, never back up.

  check_include_cycles.py SOURCE_ROOT FOLDER [--self-test]

An edge runs from module X to module Y when X.h or X.cpp includes
"FOLDER/Y.h" (or "Y.h" as a neighbour). Every circle is one line on
standard error, naming its modules and the includes that close it; the exit
status is 1 if there is any.

With --self-test, the check is first run on planted folders (a circle of
three, a pair, and layers with none), and must find exactly what was
planted.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def module_of(name):
    return name.rsplit('.', 1)[0]


def include_graph(root, folder):
    """For each module, the modules it includes and, for each, the first
    include that makes the edge ("x.cpp includes y.h")."""
    directory = os.path.join(root, folder)
    files = sorted(f for f in os.listdir(directory) if f.endswith(('.h', '.cpp')))
    headers = {f for f in files if f.endswith('.h')}
    edges = {}
    for name in files:
        with open(os.path.join(directory, name), encoding='utf-8', errors='replace') as source:
            text = source.read()
        for included in INCLUDE.findall(text):
            if included.startswith(folder.rstrip('/') + '/'):
                header = included[len(folder.rstrip('/')) + 1:]
            elif '/' not in included:
                header = included
            else:
                continue
            if header not in headers or module_of(header) == module_of(name):
                continue
            edges.setdefault(module_of(name), {}).setdefault(module_of(header), f'{name} includes {header}')
        edges.setdefault(module_of(name), {})
    return edges


def strongly_connected(edges):
    """Tarjan's components, each a list of modules, in a fixed order."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.append(top)
                if top == node:
                    break
            components.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return components


def shortest_circle(edges, component):
    """The shortest circle through the component's first module, inside the
    component."""
    start = component[0]
    members = set(component)
    came_from = {start: None}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for nxt in sorted(edges.get(node, {})):
                if nxt == start:
                    path = [node]
                    while came_from[path[-1]] is not None:
                        path.append(came_from[path[-1]])
                    return list(reversed(path)) + [start]
                if nxt in members and nxt not in came_from:
                    came_from[nxt] = node
                    following.append(nxt)
        frontier = following
    return [start, start]


def circles(root, folder):
    edges = include_graph(root, folder)
    problems = []
    for component in strongly_connected(edges):
        if len(component) < 2:
            continue
        circle = shortest_circle(edges, component)
        why = '; '.join(edges[a][b] for a, b in zip(circle, circle[1:]))
        line = f'{folder}: include circle {" -> ".join(circle)} ({why})'
        if len(component) > len(circle) - 1:
            line += f'; tied up with it: {", ".join(m for m in component if m not in circle)}'
        problems.append(line)
    return problems


def self_test():
    planted = {
        'three': {'a.h': '', 'a.cpp': '#include "lib/b.h"\n', 'b.h': '#include "lib/c.h"\n', 'c.h': '',
                  'c.cpp': '#include "lib/a.h"\n'},
        'pair': {'x.h': '#include "y.h"\n', 'y.cpp': '#include "pair/x.h"\n', 'y.h': ''},
        'layers': {'low.h': '#include "other/high.h"\n', 'mid.h': '#include "layers/low.h"\n',
                   'mid.cpp': '#include "layers/mid.h"\n#include "layers/low.h"\n',
                   'high.cpp': '#include "layers/mid.h"\n#include "layers/low.h"\n'},
    }
    expected = {
        'three': ['three: include circle a -> b -> c -> a (a.cpp includes b.h; b.h includes c.h; c.cpp includes a.h)'],
        'pair': ['pair: include circle x -> y -> x (x.h includes y.h; y.cpp includes x.h)'],
        'layers': [],
    }
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for folder, files in planted.items():
            os.makedirs(os.path.join(root, folder))
            for name, text in files.items():
                with open(os.path.join(root, folder, name), 'w', encoding='utf-8') as out:
                    out.write(text.replace('"lib/', f'"{folder}/'))
        for folder, wanted in expected.items():
            found = circles(root, folder)
            if found != wanted:
                failures.append(f'self-test {folder}: found {found}, planted {wanted}')
    return failures


def main(argv):
    args = [a for a in argv[1:] if a != '--self-test']
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = self_test() if '--self-test' in argv else []
    problems += circles(args[0], args[1])
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
