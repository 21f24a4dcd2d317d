# Shortcuts to the scripts.
.PHONY: build test check-sanitizers bench deps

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

.PHONY: fuzz
fuzz:
	scripts/fuzz 60
