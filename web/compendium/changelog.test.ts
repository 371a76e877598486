import { describe, expect, it } from 'vitest';
import { CHANGELOG, formatChangeDate, renderChangeList } from './changelog';
import { helpHtml, helpSections } from './help';

describe('the list of changes', () => {
  it.each([
    ['2026-12-01', '1er décembre 2026'],
    ['2026-11-22', '22 novembre 2026'],
    ['2027-01-09', '9 janvier 2027'],
  ])('%s reads %s', (date, text) => expect(formatChangeDate(date)).toBe(text));

  it('holds six entries of 56 lines, newest first', () => {
    expect(CHANGELOG).toHaveLength(6);
    expect(CHANGELOG.map((e) => e.L.length)).toEqual([10, 11, 2, 9, 13, 11]);
    expect([...CHANGELOG].sort((a, b) => b.d.localeCompare(a.d))).toEqual(CHANGELOG);
  });

  it('shows the newest entry and folds the older ones', () => {
    document.body.innerHTML = '<ul id="ajList"></ul>';
    renderChangeList();
    expect(document.querySelectorAll('#ajList > article.ajentry')).toHaveLength(1);
    expect(document.querySelector('.ajold summary')?.textContent).toBe('Voir les ajouts précédents (5)');
    expect(document.querySelector('time')?.getAttribute('datetime')).toBe('2026-11-22');
  });
});

describe('the help', () => {
  it.each([
    ['player', 6],
    ['gm', 7],
    ['local', 7],
  ])('a %s sees %i sections', (role, count) => {
    expect(helpSections(role)).toHaveLength(count);
    expect(helpHtml(role).match(/<section>/g)).toHaveLength(count);
  });
});
