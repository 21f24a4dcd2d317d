# Shortcuts to the scripts.
.PHONY: build test check-sanitizers bench deps demo run

deps:
	scripts/install-deps

build:
	scripts/build build

test:
	scripts/test

check-sanitizers:
	scripts/check-sanitizers

bench:
	scripts/bench

# The panel against the sandbox API server and its sample account.
demo:
	scripts/demo

# The panel for real use, with the credentials of ~/.config/brel/cloudflare or
# CF_API_KEY/CF_API_EMAIL. Plug-ins are found in toolkit/ of the working
# directory, hence the cd. Options go in ARGS, e.g. make run ARGS='--gui konsel'.
run:
	scripts/install-deps
	scripts/build build
	cd build && ./brel-cloudflare $(ARGS)

.PHONY: fuzz
fuzz:
	scripts/fuzz 60
