# Hostwerk: every target installs what is missing, configures and builds what it needs.
JOBS ?= $(shell nproc)

.PHONY: deps demo test tsan release bench fuzz clean

deps:
	@./scripts/install-deps.sh

build/dev/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset dev

test: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	ctest --preset dev

tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# Every target of the release preset (CI runs it with CI=true: warnings are errors there too).
release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target hostwerk-player hostwerk-pack
	WINDOW=$(WINDOW) ./examples/demo/run.sh build/release

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./bench/run.sh build/release

clean:
	rm -rf build

FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	./scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)
