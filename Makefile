# The two set-up commands of the README. Both install what is missing, configure and build.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps demo test bench clean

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

bench: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DCORVALEN_TESTS=OFF -DCORVALEN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)/bench -j $(JOBS)

clean:
	rm -rf $(BUILD)
