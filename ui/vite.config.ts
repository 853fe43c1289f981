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
    // The suite shares the machine with the rest of the build's tests: a
    // slow moment is not a failure.
    testTimeout: 30000,
    setupFiles: ["src/configurar_testes.ts"],
  },
});
