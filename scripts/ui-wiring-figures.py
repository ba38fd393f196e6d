#!/usr/bin/env python3
"""Figures of the desktop layer's wiring, from a checkout's root (or the folder given): std::function
hook members in headers and those set from another feature, busy checks, view-upkeep calls, includes
between the ui folders, and the lines that wait in an event loop or a modal exec()."""
import os, re, sys, glob
root = sys.argv[1] if len(sys.argv) > 1 else '.'
os.chdir(root)
def files(pattern):
    return sorted(glob.glob(pattern, recursive=True))
def text(p):
    with open(p, encoding='utf-8', errors='replace') as f: return f.read()
def strip_comments(s):
    return re.sub(r'//[^\n]*', '', s)

ui_headers = files('src/ui/**/*.h') + files('src/app/**/*.h') + files('src/core/**/*.h')
hook_re = re.compile(r'^\s*std::function<.*?>\s*\n?\s*(\w+)\s*(=[^;]*)?;', re.M | re.S)
hooks = []  # (header, name)
for h in ui_headers:
    s = strip_comments(text(h))
    for m in re.finditer(r'^[ \t]*std::function<', s, re.M):
        # the declaration up to its ';'
        decl = s[m.start(): s.index(';', m.start()) + 1]
        if '(' in decl.split('>')[-1] and not re.search(r'>\s*\w+\s*(=|;)', decl.replace('\n', ' ')):
            continue
        nm = re.search(r'>\s*(\w+)\s*(=[^;]*)?;\s*$', decl.replace('\n', ' '))
        if nm:
            hooks.append((h, nm.group(1)))
sources = [p for p in files('src/**/*.cpp') + files('src/**/*.h')]
def folder(p):
    parts = p.split('/')
    return '/'.join(parts[:3]) if parts[1] in ('ui', 'core') else '/'.join(parts[:2])
tie = []
for h, name in hooks:
    own = folder(h)
    setters = set()
    for p in sources:
        if not p.startswith(('src/ui', 'src/app')) or (folder(p) != own and '"' + h[4:] + '"' not in text(p)):
            continue
        if re.search(r'(\.|->)\s*' + name + r'\s*=[^=]', strip_comments(text(p))):
            setters.add(folder(p))
    if any(f != own and (f.startswith('src/ui') or f == 'src/app') for f in setters):
        tie.append((h, name, sorted(setters)))
gui_hooks = [x for x in hooks if x[0].startswith(('src/ui', 'src/app'))]
print(f'std::function hook members in headers: {len(hooks)} in {len(set(h for h,_ in hooks))} headers '
      f'(ui/app {len(gui_hooks)} in {len(set(h for h,_ in gui_hooks))}; core {len(hooks)-len(gui_hooks)})')
print(f'  of them set from another ui folder or src/app (features tied): {len(tie)}')
for h, n, s in tie: print(f'    {h}: {n} <- {", ".join(s)}')
mf = [n for h, n in hooks if h.endswith('shell/MainForm.h')]
print(f'  in MainForm.h: {len(mf)} {mf}')

gui = files('src/ui/**/*.cpp') + files('src/ui/**/*.h') + files('src/app/**/*.cpp') + files('src/app/**/*.h')
busy_re = re.compile(r'\b(Busy|ViewsBusy|viewsBusy|searchRunning|Running|IsRunning|SearchFills)\(\)|\bSearchFills\(')
busy = {}
for p in gui:
    for line in strip_comments(text(p)).splitlines():
        if re.search(r'\bbool\s+\w+\(\)\s*const', line) or 'Begin' in line:
            continue  # declarations and scopes
        n = len(busy_re.findall(line))
        if n: busy[p] = busy.get(p, 0) + n
print(f'busy checks: {sum(busy.values())} in {len(busy)} files')
for p, n in sorted(busy.items()): print(f'    {p}: {n}')

upkeep_re = re.compile(r'\b(RebuildFolderView|CopyCurrentResults|FindItem|DetachViewEvents|AttachViewEvents|ShowFocusedFolder|UpdateCommands|RecordsChanged|NodeChanged)\(')
up = {}
for p in gui:
    for line in strip_comments(text(p)).splitlines():
        if re.match(r'\s*(void|bool|int)\s', line): continue
        for m in upkeep_re.finditer(line): up[m.group(1)] = up.get(m.group(1), 0) + 1
print(f'view-upkeep calls: {sum(up.values())} ' + ', '.join(f'{k} {v}' for k, v in sorted(up.items())))

inc = {}
for p in files('src/ui/**/*.cpp') + files('src/ui/**/*.h'):
    own = p.split('/')[2]
    for m in re.finditer(r'#include "ui/(\w+)/', text(p)):
        if m.group(1) != own:
            inc[(own, m.group(1))] = inc.get((own, m.group(1)), 0) + 1
print(f'include graph between ui folders: {sum(inc.values())} cross-folder includes, {len(inc)} edges')
print('    ' + ', '.join(f'{a}->{b} {n}' for (a, b), n in sorted(inc.items())))

waits = []
for p in files('src/**/*.cpp'):
    for i, line in enumerate(text(p).splitlines(), 1):
        if re.search(r'QEventLoop\b|\bDelay\(|\.exec\(\)|->exec\(\)', line) and not line.strip().startswith('//') and '#include' not in line:
            waits.append(f'{p}:{i}: {line.strip()}')
print(f'QEventLoop / exec() / Delay( lines in src: {len(waits)}')
for w in waits: print('    ' + w)
