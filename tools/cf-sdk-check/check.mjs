// Lists zones and records from a running cf-sandbox with the official
// Cloudflare TypeScript SDK, through its baseURL option, and checks that
// the SDK's own paging and error handling work against it as against the
// real API. Run through ./run, which starts the sandbox and sets the
// settings read here.
import Cloudflare from 'cloudflare';

const env = process.env;
const baseURL = `https://${env.CF_API_ENDPOINT}/client/v4`;
const client = new Cloudflare({ apiEmail: env.CF_API_EMAIL, apiKey: env.CF_API_KEY, baseURL, maxRetries: 0 });

let failed = 0;
function check(what, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failed++;
}

// Zones, every page through the SDK's auto-paging (the sandbox runs with 2 a page).
const zones = [];
for await (const zone of client.zones.list()) zones.push(zone);
check('zones listed over pages', zones.length === 4, zones.map((z) => z.name).join(' '));
check('zone fields', zones.every((z) => typeof z.id === 'string' && z.id.length === 32 && z.status === 'active'));

// Records of the 250-record zone, again over pages (100 a page by default).
const org = zones.find((z) => z.name === 'example.org');
const records = [];
for await (const r of client.dns.records.list({ zone_id: org.id })) records.push(r);
check('records listed over pages', records.length === 250, `${records.length} records`);
check('records in page order', records.every((r, i) => r.name === `host${i}.example.org`));
check('record fields', records.every((r) => ['A', 'AAAA'].includes(r.type) && typeof r.ttl === 'number'));

// One page only, as the panel's first request gets it.
const page = await client.dns.records.list({ zone_id: org.id });
check('first page', page.result.length === 100 && page.result_info?.total_pages === 3,
      JSON.stringify(page.result_info));

// Creating a record, then the same one again (refused with 81057).
const com = zones.find((z) => z.name === 'example.com');
const created = await client.dns.records.create({ zone_id: com.id, type: 'A', name: 'sdk', content: '192.0.2.77', ttl: 3600, proxied: false, comment: 'BREL DNS Control Panel' });
check('record created', created.name === 'sdk.example.com' && created.content === '192.0.2.77', created.id);
try {
  await client.dns.records.create({ zone_id: com.id, type: 'A', name: 'sdk', content: '192.0.2.77', ttl: 3600 });
  check('duplicate refused', false, 'no error');
} catch (e) {
  check('duplicate refused', e instanceof Cloudflare.BadRequestError && JSON.stringify(e.errors).includes('81057'),
        `${e.status} ${JSON.stringify(e.errors)}`);
}

// Wrong credentials: the SDK's error for a 403 with the API's error list.
const wrong = new Cloudflare({ apiEmail: env.CF_API_EMAIL, apiKey: 'f'.repeat(37), baseURL, maxRetries: 0 });
try {
  await wrong.zones.list();
  check('wrong key refused', false, 'no error');
} catch (e) {
  check('wrong key refused', e instanceof Cloudflare.PermissionDeniedError && JSON.stringify(e.errors).includes('9103'),
        `${e.status} ${JSON.stringify(e.errors)}`);
}

console.log(failed === 0 ? 'all checks passed' : `${failed} checks failed`);
process.exit(failed === 0 ? 0 : 1);
