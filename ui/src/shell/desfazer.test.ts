import { afterEach, describe, expect, it, vi } from "vitest";
import { esquecerDesfazer } from "./desfazer";

describe("esquecerDesfazer", () => {
  afterEach(() => vi.useRealTimers());

  it("passes a frame through the page at most once a minute and leaves nothing", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-12-18T10:00:00"));
    const frames = vi.spyOn(document, "createElement");
    const vezes = () => frames.mock.calls.filter(([t]) => t === "iframe").length;
    esquecerDesfazer();
    vi.setSystemTime(new Date("2026-12-18T10:00:59"));
    esquecerDesfazer();
    expect(vezes()).toBe(1);
    vi.setSystemTime(new Date("2026-12-18T10:01:00"));
    esquecerDesfazer();
    expect(vezes()).toBe(2);
    expect(document.querySelector("iframe")).toBeNull();
  });
});
