// Drives a running cf-sandbox with the official Cloudflare TypeScript SDK,
// through its baseURL option, and checks that the SDK's own paging, calls and
// error handling work against it as against the real API: zones and records
// over pages, zone lookup by name, filtered lists, create, get, update (PUT),
// edit (PATCH), delete, the duplicate and wrong-key answers, MX priority, and
// both API tokens. Run through ./run, which starts the sandbox and sets the
// settings read here.
import Cloudflare from 'cloudflare';

const env = process.env;
const baseURL = `https://${env.CF_API_ENDPOINT}/client/v4`;
const client = new Cloudflare({ apiEmail: env.CF_API_EMAIL, apiKey: env.CF_API_KEY, apiToken: null, baseURL, maxRetries: 0 });
const withToken = (token) => new Cloudflare({ apiToken: token, apiKey: null, apiEmail: null, baseURL, maxRetries: 0 });

let failed = 0;
// The codes of an SDK error's answer, the nested ones after their outer one.
function codes(e) {
  const out = [];
  const walk = (errors) => (errors ?? []).forEach((x) => { out.push(x.code); walk(x.error_chain); });
  walk(e.errors);
  return out.join(',');
}

async function refused(what, call, errorClass, expected) {
  try {
    await call();
    check(what, false, 'no error');
  } catch (e) {
    check(what, e instanceof errorClass && codes(e) === expected, `${e.status} ${codes(e)}`);
  }
}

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

// Zone lookup by name, and one zone by id.
const byName = await client.zones.list({ name: 'example.com', status: 'active' });
check('zone found by name', byName.result.length === 1 && byName.result[0].id === com.id);
const one = await client.zones.get({ zone_id: com.id });
check('zone by id', one.name === 'example.com');

// Filtered and ordered lists.
const count = async (params) => (await client.dns.records.list({ zone_id: org.id, per_page: 5000, ...params })).result.length;
check('filter by type', (await count({ type: 'A' })) === 125);
check('filter by name', (await count({ name: { exact: 'HOST7.example.org' } })) === 1);
check('filter by content prefix', (await count({ content: { startswith: '2001:db8:2::' } })) === 125);
check('filter by proxied', (await count({ proxied: true })) === 63);
check('filters matched any', (await count({ type: 'AAAA', proxied: true, match: 'any' })) === 188);
const ordered = await client.dns.records.list({ zone_id: org.id, order: 'name', direction: 'desc', per_page: 5 });
check('ordered by name, descending', ordered.result[0].name === 'host99.example.org', ordered.result[0].name);

// MX: priority required, then one record read, replaced, edited and deleted.
await refused('MX without priority refused', () => client.dns.records.create({ zone_id: com.id, type: 'MX', name: 'sdkmx', content: 'mx.example.net' }),
  Cloudflare.BadRequestError, '1004,9100');
const mx = await client.dns.records.create({ zone_id: com.id, type: 'MX', name: 'sdkmx', content: 'mx.example.net', priority: 10, ttl: 300, tags: ['by:sdk'] });
check('MX created', mx.priority === 10 && mx.name === 'sdkmx.example.com' && mx.tags.join() === 'by:sdk');
const got = await client.dns.records.get(mx.id, { zone_id: com.id });
check('record read by id', got.id === mx.id && got.content === 'mx.example.net');
const edited = await client.dns.records.edit(mx.id, { zone_id: com.id, priority: 20 });
check('record edited (PATCH)', edited.priority === 20 && edited.ttl === 300);
const replaced = await client.dns.records.update(mx.id, { zone_id: com.id, type: 'TXT', name: 'sdkmx', content: 'replaced', ttl: 1 });
check('record replaced (PUT)', replaced.type === 'TXT' && replaced.content === 'replaced' && replaced.tags.length === 0);
const deleted = await client.dns.records.delete(mx.id, { zone_id: com.id });
check('record deleted', deleted.id === mx.id);
await refused('deleted record gone', () => client.dns.records.get(mx.id, { zone_id: com.id }), Cloudflare.NotFoundError, '81044');

// SRV through data, and a CNAME's name held alone.
const sip = await client.dns.records.create({ zone_id: com.id, type: 'SRV', name: '_sip._tcp', data: { priority: 1, weight: 2, port: 5060, target: 'sip.example.com' } });
check('SRV through data', sip.content === '2 5060 sip.example.com' && sip.data?.port === 5060, sip.content);
await refused('A beside a CNAME refused', () => client.dns.records.create({ zone_id: com.id, type: 'A', name: 'www', content: '192.0.2.9' }),
  Cloudflare.BadRequestError, '81054');

// API tokens: the edit token writes, the read-only one reads and is refused writes.
const byToken = await withToken(env.CF_API_TOKEN).dns.records.create({ zone_id: com.id, type: 'TXT', name: 'sdktoken', content: 'token' });
check('edit token writes', byToken.name === 'sdktoken.example.com');
const reader = withToken(env.CF_API_TOKEN_READONLY);
check('read-only token reads', (await reader.zones.list()).result.length > 0);
await refused('read-only token refused a write', () => reader.dns.records.create({ zone_id: com.id, type: 'TXT', name: 'ro', content: 'x' }),
  Cloudflare.PermissionDeniedError, '10000');
await refused('malformed key refused', () => new Cloudflare({ apiEmail: env.CF_API_EMAIL, apiKey: 'not-a-key', apiToken: null, baseURL, maxRetries: 0 }).zones.list(),
  Cloudflare.BadRequestError, '6003,6103');

console.log(failed === 0 ? 'all checks passed' : `${failed} checks failed`);
process.exit(failed === 0 ? 0 : 1);
