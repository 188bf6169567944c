// Installs the package's tarball into a fresh folder, as a user would,
// offline and from the file only, and imports it there by its name, so that
// its exports map is what resolves it.
//   MINICC_PACKAGE  the tarball (npm pack in the wasm build)
//   MINICC_NPM      npm, if not `npm` on PATH
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { sourceDir } from './native.mjs';

// The project's one version, as CMakeLists.txt's project() gives it.
export const projectVersion = /^project\(minicc VERSION (\S+)/m.exec(
  fs.readFileSync(path.join(sourceDir, 'CMakeLists.txt'), 'utf8'))[1];

export const tarball = process.env.MINICC_PACKAGE ?? path.join(sourceDir, `build/wasm/minicc-${projectVersion}.tgz`);

// The folder the package went into; remove it when done.
export function installPackage() {
  assert.ok(fs.existsSync(tarball), `the package ${tarball} is missing: build the wasm preset`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'minicc-package-'));
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
  execFileSync(process.env.MINICC_NPM ?? 'npm', ['install', '--offline', '--no-audit', '--no-fund', '--ignore-scripts',
    tarball], { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
  return dir;
}

// The package's exports, imported from a module inside dir.
export async function importPackage(dir) {
  const probe = path.join(dir, 'probe.mjs');
  fs.writeFileSync(probe, "export * from 'minicc';\n");
  return import(pathToFileURL(probe).href);
}
