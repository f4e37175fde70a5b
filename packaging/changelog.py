#!/usr/bin/env python3
"""Makes the package's changelog and the AppStream metadata from CHANGELOG.md.

CHANGELOG.md lists the versions newest first, each as a heading
"## VERSION (YYYY-MM-DD)" followed by items "- text" (an item may go on over
indented lines). The newest version must be the project's version, so that a
new version cannot be released without its entry.

    changelog.py debian CHANGELOG.md VERSION MAINTAINER OUT.gz
        the Debian changelog, compressed as Debian wants it
    changelog.py metainfo CHANGELOG.md VERSION DESCRIPTION TEMPLATE OUT
        TEMPLATE with @DESCRIPTION@ replaced by the paragraphs of the text file
        DESCRIPTION and @RELEASES@ by one <release> per version
"""
import datetime
import email.utils
import gzip
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADING = re.compile(r'^## (\S+) \((\d{4}-\d{2}-\d{2})\)$')


def plain(text):
    """Item text without Markdown's code marks."""
    return ' '.join(text.replace('`', '').split())


def read_releases(path, version):
    releases = []  # (version, date, [items])
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            heading = HEADING.match(line)
            if heading:
                date = datetime.date.fromisoformat(heading.group(2))
                releases.append((heading.group(1), date, []))
            elif line.startswith('## '):
                raise SystemExit(f'{path}:{number}: a version heading is "## VERSION (YYYY-MM-DD)"')
            elif releases and line.startswith('- '):
                releases[-1][2].append(line[2:])
            elif releases and line.startswith('  ') and releases[-1][2]:
                releases[-1][2][-1] += ' ' + line.strip()
            elif releases and line.strip():
                raise SystemExit(f'{path}:{number}: only "- " items and their indented lines go under a version')
    if not releases or releases[0][0] != version:
        raise SystemExit(f'{path}: the newest entry must be for version {version}')
    for name, _, items in releases:
        if not items:
            raise SystemExit(f'{path}: version {name} lists nothing')
    return releases


def debian_changelog(releases, maintainer):
    # Versions made on one day are an hour apart, in order, as dpkg and
    # lintian want each entry later than the one before it.
    later_same_day = {}
    for _, date, _ in releases:
        later_same_day[date] = later_same_day.get(date, -1) + 1
    out = []
    for version, date, items in releases:
        out.append(f'glimby-pixel ({version}) unstable; urgency=medium\n\n')
        for item in items:
            out.append(textwrap.fill(plain(item), width=78, initial_indent='  * ',
                                     subsequent_indent='    ', break_on_hyphens=False) + '\n')
        when = datetime.datetime.combine(date, datetime.time(hour=later_same_day[date]), datetime.timezone.utc)
        later_same_day[date] -= 1
        out.append(f'\n -- {maintainer}  {email.utils.format_datetime(when)}\n\n')
    return ''.join(out).rstrip('\n') + '\n'


def appstream_releases(releases):
    out = ['<releases>']
    for version, date, items in releases:
        out.append(f'    <release version="{version}" date="{date.isoformat()}">')
        out.append('      <description>')
        out.append('        <ul>')
        out.extend(f'          <li>{escape(plain(item))}</li>' for item in items)
        out.append('        </ul>')
        out.append('      </description>')
        out.append('    </release>')
    out.append('  </releases>')
    return '\n'.join(out)


def appstream_description(path):
    with open(path, encoding='utf-8') as f:
        paragraphs = [plain(p) for p in f.read().split('\n\n') if p.strip()]
    return '\n'.join(f'    <p>{escape(p)}</p>' for p in paragraphs).lstrip()


def main():
    if len(sys.argv) == 6 and sys.argv[1] == 'debian':
        _, _, changelog, version, maintainer, out = sys.argv
        text = debian_changelog(read_releases(changelog, version), maintainer)
        # No name and no time stamp in the gzip header, the strongest level.
        with open(out, 'wb') as f:
            f.write(gzip.compress(text.encode('utf-8'), compresslevel=9, mtime=0))
    elif len(sys.argv) == 7 and sys.argv[1] == 'metainfo':
        _, _, changelog, version, description, template, out = sys.argv
        releases = read_releases(changelog, version)
        with open(template, encoding='utf-8') as f:
            text = f.read()
        text = text.replace('@DESCRIPTION@', appstream_description(description))
        text = text.replace('@RELEASES@', appstream_releases(releases))
        with open(out, 'w', encoding='utf-8') as f:
            f.write(text)
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main()
