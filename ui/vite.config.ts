import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Everything the page needs is bundled: the program serves these files itself
// and the page's policy allows no other origin.
export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    // The whole-program suite runs these beside the C++ tests on every core;
    // a screen test that renders several steps must not fail for want of a
    // turn of the processor.
    testTimeout: 30000,
  },
});
