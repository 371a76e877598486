// Inline icons that rendered panels put into their markup.

export const ICONS = {
  pencil:
    '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><path d="M4 20l4-1L19 8l-3-3L5 16z M14 7l3 3"/></svg>',
  plus: '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><path d="M12 5v14 M5 12h14"/></svg>',
  // A twenty-sided die drawn in lines, so that it shows without any emoji font.
  die: '<svg class="i" viewBox="0 0 24 24" aria-hidden="true"><path d="M12 2l8.5 5v10L12 22l-8.5-5V7z M12 7l4.5 8h-9z M12 2v5 M3.5 7l4 8 M20.5 7l-4 8 M7.5 15L12 22l4.5-7"/></svg>',
} as const;
