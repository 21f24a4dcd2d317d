// Lists every record of one zone (LIST_ZONE) with the TypeScript SDK's
// auto-paging, 100 a page, and prints the time it took as JSON. For
// bench/sandbox_bench.py --node; settings as check.mjs takes them.
import Cloudflare from 'cloudflare';
import { readFileSync } from 'node:fs';

const env = process.env;
const base = env.CF_API_ENDPOINT.startsWith('http://') ? env.CF_API_ENDPOINT : `https://${env.CF_API_ENDPOINT}`;
const client = new Cloudflare({ apiEmail: env.CF_API_EMAIL, apiKey: env.CF_API_KEY, baseURL: `${base}/client/v4`, maxRetries: 0 });
const sdk = JSON.parse(readFileSync(new URL('./node_modules/cloudflare/package.json', import.meta.url))).version;
const zone = (await client.zones.list({ name: env.LIST_ZONE })).result[0].id;
const start = performance.now();
let records = 0;
for await (const r of client.dns.records.list({ zone_id: zone, per_page: 100 })) records++;
console.log(JSON.stringify({ sdk, records, ms: Math.round(performance.now() - start) }));
