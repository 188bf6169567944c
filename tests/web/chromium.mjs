// Debian's chromium, driven by playwright-core (never a downloaded browser),
// for the tests that run in a real browser.
//   MINICC_CHROMIUM  the browser, if not `chromium` on PATH
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(import.meta.url);

function findChromium() {
  if (process.env.MINICC_CHROMIUM) return process.env.MINICC_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('chromium not found on PATH (Debian package chromium; or set MINICC_CHROMIUM)');
}

// A headless browser with a profile of its own: { context, close() }.
export async function launchChromium() {
  let playwright;
  try {
    playwright = require('playwright-core');
  } catch {
    throw new Error('playwright-core is missing: run `npm ci` in tests/web');
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'minicc-chromium-'));
  // Chromium's sandbox does not run as root: only then is it left off
  // (Playwright passes --no-sandbox itself when chromiumSandbox is false).
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    viewport: { width: 1280, height: 720 },
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
