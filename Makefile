# The two set-up commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

FUZZ_TIME ?= 600

.PHONY: all deps demo test tsan fuzz bench install windows screenshots clean

all: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@sh tools/install_deps.sh

# The main job on the examples: the result and its report go to build/demo/, the inputs stay as they are.
demo: all
	@mkdir -p $(BUILD)/demo
	$(BUILD)/bin/corvalen --list-authors examples/rider.docx
	$(BUILD)/bin/corvalen examples/rider.docx examples/main.docx --authors "Ann Example,Ben Sample" --folder $(BUILD)/demo

# The tests build in their own tree with the sanitizers on, so the demo binaries stay fast.
test: deps
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DCORVALEN_SANITIZE=ON -DCORVALEN_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	cd $(BUILD)/sanitize && ctest --output-on-failure -j $(JOBS)

# The same tests built with ThreadSanitizer instead (the engine runs on the desktop's worker threads),
# told what it cannot see in glibc and Qt (tools/tsan.supp).
tsan: deps
	cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=Debug -DCORVALEN_TSAN=ON -DCORVALEN_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cd $(BUILD)/tsan && TSAN_OPTIONS=suppressions=$(CURDIR)/tools/tsan.supp ctest --output-on-failure -j $(JOBS)

# The fuzz targets, built with clang's libFuzzer and the sanitizers, each run for FUZZ_TIME seconds
# (all at once, one process each) from the shared corpus. Findings land in $(BUILD)/fuzz/findings/.
fuzz:
	@sh tools/install_deps.sh fuzz
	cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DCORVALEN_FUZZ=ON -DCORVALEN_TESTS=OFF -DCORVALEN_APP=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	sh tools/run_fuzz.sh $(BUILD)/fuzz $(FUZZ_TIME)

bench: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/bench -j $(JOBS)

# The programs, their resources and the user guide, the desktop entry and the icons under PREFIX.
PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Windows zip, cross-built and tested under Wine, compared with the Linux command line. Its
# first run builds the libraries from Debian's sources (see the README), so it stays out of `test`.
windows: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target corvalen corvalen_guide
	JOBS=$(JOBS) tools/windows/build.sh

# The window in its main states, drawn to build/screenshots/*.png without a display.
SHARED ?= ../shared
screenshots: all
	python3 tools/make_screenshot_pair.py $(BUILD)/screenshots/drifted
	@[ -f $(BUILD)/screenshots/large/rider.docx ] || python3 $(SHARED)/tools/gen_large_docx.py \
		--paragraphs 4000 --changes 600 --authors 3 --out $(BUILD)/screenshots/large
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/corvalen-screenshots $(BUILD)/screenshots examples \
		$(BUILD)/screenshots/drifted/main.docx $(BUILD)/screenshots/large

clean:
	rm -rf $(BUILD)
